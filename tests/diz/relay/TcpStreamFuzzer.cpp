// The second channel's stream reader on arbitrary bytes fed in arbitrary
// pieces: it never reads past what it was given and never holds more than
// its bound; and a stream of valid records built from the input comes out
// the same however it is cut.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "diz/relay/TcpChannelRecords.h"
#include "diz/relay/TcpStreamReader.h"

namespace {

void checkAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}
#define check(c) checkAt((c), __LINE__)

struct Seen {
  uint8_t type;
  std::vector<uint8_t> body;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> feed(const std::vector<uint8_t>& stream, const uint8_t* cuts, size_t ncuts,
                       TcpStreamReader& r) {
  std::vector<Seen> seen;
  const TcpStreamReader::Handler keep = [&](uint8_t type, const uint8_t* body, size_t size) {
    check(size + tcpchannel::kHeadSize <= tcpchannel::kMaxLength);
    seen.push_back({type, std::vector<uint8_t>(body, body + size)});
    return true;
  };
  size_t at = 0, i = 0;
  while (at < stream.size()) {
    size_t n = ncuts ? 1 + cuts[i++ % ncuts] * 7 : stream.size();
    if (n > stream.size() - at) n = stream.size() - at;
    // An exactly sized copy, so that a read past a piece is seen.
    std::vector<uint8_t> piece(stream.begin() + static_cast<std::ptrdiff_t>(at),
                               stream.begin() + static_cast<std::ptrdiff_t>(at + n));
    r.Feed(piece.data(), piece.size(), keep);
    check(r.Buffered() <= TcpStreamReader::kMaxBuffered);
    at += n;
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t ncuts = data[0] % 16;
  if (size < 1 + ncuts) return 0;
  const uint8_t* cuts = data + 1;
  const std::vector<uint8_t> rest(data + 1 + ncuts, data + size);

  TcpStreamReader raw;
  feed(rest, cuts, ncuts, raw);

  // Valid records made of the input: each input byte b starts a record of
  // type b with a body of (next byte) bytes.
  std::vector<uint8_t> stream;
  std::vector<Seen> expected;
  for (size_t i = 0; i + 1 < rest.size(); i += 2) {
    std::vector<uint8_t> body(rest[i + 1], rest[i]);
    auto r = tcpchannel::MakeRecord(static_cast<tcpchannel::TcpType>(rest[i]), body);
    stream.insert(stream.end(), r.begin(), r.end());
    expected.push_back({rest[i], body});
  }
  TcpStreamReader whole, cut;
  check(feed(stream, nullptr, 0, whole) == expected);
  check(feed(stream, cuts, ncuts, cut) == expected);
  return 0;
}
