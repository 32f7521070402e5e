#include "MessageStream.h"

#include <array>
#include <cstring>

namespace lossy {
namespace {

constexpr std::uint32_t kMagic = 0x4c6f5379;

std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

void put(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
std::uint32_t get(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
  static const std::array<std::uint32_t, 256> table = makeTable();
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

MessageStream::MessageStream(std::uint64_t seed, std::uint64_t totalBytes)
    : m_sizes(seed), m_seed(seed), m_left(totalBytes) {}

std::size_t MessageStream::nextSize() {
  if (m_left == 0) return 0;
  // Mostly messages of one or a few datagrams, some of tens of datagrams and
  // a few longer than the sender's queue limit.
  std::size_t size;
  const auto kind = m_sizes() % 10;
  if (kind < 5)
    size = kHeaderBytes + m_sizes() % 2000;
  else if (kind < 9)
    size = 2000 + m_sizes() % 20000;
  else
    size = 20000 + m_sizes() % (kMaxMessageBytes - 20000);
  if (size > m_left) size = static_cast<std::size_t>(m_left);
  if (size < kHeaderBytes) size = kHeaderBytes;  // the tail of the stream
  m_left = size >= m_left ? 0 : m_left - size;
  return size;
}

bool MessageStream::next(std::vector<std::uint8_t>& msg) {
  const std::size_t size = nextSize();
  if (size == 0) return false;
  msg.resize(size);
  std::uint64_t x = m_seed * 0x9e3779b97f4a7c15ull + m_index + 1;
  for (std::size_t i = kHeaderBytes; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    msg[i] = static_cast<std::uint8_t>(x);
  }
  put(&msg[0], kMagic);
  put(&msg[4], m_index);
  put(&msg[8], static_cast<std::uint32_t>(size));
  put(&msg[12], crc32(msg.data() + kHeaderBytes, size - kHeaderBytes));
  ++m_index;
  return true;
}

StreamChecker::StreamChecker(std::uint64_t seed, std::uint64_t totalBytes) : m_expect(seed, totalBytes) {}

bool StreamChecker::fail(const std::string& why) {
  if (m_error.empty()) m_error = "message " + std::to_string(m_index) + ": " + why;
  return false;
}

bool StreamChecker::add(const std::uint8_t* p, std::size_t n, bool last) {
  if (failed()) return false;
  if (m_complete) return fail("data after the end of the stream");
  m_current.insert(m_current.end(), p, p + n);
  if (m_current.size() > MessageStream::kMaxMessageBytes) return fail("longer than any message sent");
  if (!last) return true;
  const std::size_t want = m_expect.nextSize();
  if (want == 0) return fail("more messages than were sent");
  const std::vector<std::uint8_t>& m = m_current;
  if (m.size() != want) return fail("length " + std::to_string(m.size()) + ", sent " + std::to_string(want));
  if (get(&m[0]) != kMagic) return fail("bad magic");
  if (get(&m[4]) != m_index) return fail("out of order: carries index " + std::to_string(get(&m[4])));
  if (get(&m[8]) != want) return fail("length field does not match");
  if (get(&m[12]) != crc32(m.data() + MessageStream::kHeaderBytes, want - MessageStream::kHeaderBytes))
    return fail("checksum mismatch");
  m_bytes += want;
  ++m_index;
  m_current.clear();
  if (m_expect.m_left == 0) m_complete = true;
  return true;
}

}  // namespace lossy
