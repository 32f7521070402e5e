// A deterministic stream of messages for transfer checks. The sender draws
// messages of mixed sizes (a few bytes to beyond the send limit) from a
// seed; the checker draws the same sizes from the same seed and verifies
// every message that arrives: its length, its place in the order and the
// checksum of its contents.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lossy {

std::uint32_t crc32(const std::uint8_t* p, std::size_t n);

class MessageStream {
 public:
  static constexpr std::size_t kHeaderBytes = 16;  // magic, index, length, crc
  static constexpr std::size_t kMaxMessageBytes = 100000;

  MessageStream(std::uint64_t seed, std::uint64_t totalBytes);
  // The next message; false when the stream is complete.
  bool next(std::vector<std::uint8_t>& msg);

 private:
  friend class StreamChecker;
  std::size_t nextSize();  // 0 at the end

  std::mt19937_64 m_sizes;
  std::uint64_t m_seed;
  std::uint64_t m_left;
  std::uint32_t m_index = 0;
};

class StreamChecker {
 public:
  StreamChecker(std::uint64_t seed, std::uint64_t totalBytes);
  // One datagram's payload; `last` ends a message. Returns false once the
  // stream is broken (the first error is kept).
  bool add(const std::uint8_t* p, std::size_t n, bool last);
  bool complete() const { return m_complete; }
  bool failed() const { return !m_error.empty(); }
  const std::string& error() const { return m_error; }
  std::uint64_t bytes() const { return m_bytes; }
  std::uint32_t messages() const { return m_index; }

 private:
  bool fail(const std::string& why);

  MessageStream m_expect;
  std::vector<std::uint8_t> m_current;
  std::uint64_t m_bytes = 0;
  std::uint32_t m_index = 0;
  bool m_complete = false;
  std::string m_error;
};

}  // namespace lossy
