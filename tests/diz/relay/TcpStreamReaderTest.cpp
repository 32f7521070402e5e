// The second channel's stream reader: records cut anywhere or packed
// together come out whole, once and in order; a stream that cannot be
// read is dropped and reading resumes with the next bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diz/relay/TcpChannelRecords.h"
#include "diz/relay/TcpStreamReader.h"

using namespace tcpchannel;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes record(uint8_t type, size_t bodySize, uint8_t fill = 0x5A) {
  Bytes body(bodySize, fill);
  return MakeRecord(static_cast<TcpType>(type), body);
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes head(uint32_t marker, uint32_t length, uint8_t type) {
  Bytes h(9);
  PutU32(h.data(), marker);
  PutU32(h.data() + 4, length);
  h[8] = type;
  return h;
}

struct Seen {
  uint8_t type;
  size_t size;
  bool operator==(const Seen&) const = default;
};

// Feeds `stream` in pieces of `piece` bytes (0: all at once).
std::vector<Seen> read(const Bytes& stream, size_t piece, TcpStreamReader& reader) {
  std::vector<Seen> seen;
  const TcpStreamReader::Handler keep = [&](uint8_t type, const uint8_t*, size_t size) {
    seen.push_back({type, size});
    return type != static_cast<uint8_t>(TcpType::Exit);
  };
  if (piece == 0) piece = stream.size();
  for (size_t at = 0; at < stream.size(); at += piece) {
    const size_t n = std::min(piece, stream.size() - at);
    if (!reader.Feed(stream.data() + at, n, keep)) break;
  }
  return seen;
}

struct Case {
  const char* what;
  Bytes stream;
  size_t piece;
  std::vector<Seen> expected;
  size_t discards;
};

}  // namespace

TEST(TcpStreamReader, CutsTheStreamIntoRecords) {
  const Bytes big = record(25, 250'000);
  const Case cases[] = {
      {"one record over many datagrams", big, 1008, {{25, 250'000}}, 0},
      {"a record a byte at a time", record(18, 4), 1, {{18, 4}}, 0},
      {"several in one datagram",
       record(18, 4) + record(72, 1) + record(25, 70),
       0,
       {{18, 4}, {72, 1}, {25, 70}},
       0},
      // Five bytes go; what follows them is the rest of a length field, which
      // cannot start a record.
      {"length 5 is consumed unhandled", head(kMarker, 5, 72) + record(72, 1), 0, {}, 1},
      {"a bad marker drops what is buffered",
       record(18, 4) + head(0xFFF8, 9, 49) + record(72, 1),
       0,
       {{18, 4}},
       1},
      {"a length above 500,000 drops the stream", head(kMarker, 500'001, 25) + record(72, 1), 0, {}, 1},
      {"the largest record passes",
       record(25, kMaxLength - kHeadSize),
       4096,
       {{25, kMaxLength - kHeadSize}},
       0},
      {"a length below 4 drops the stream", head(kMarker, 3, 25) + record(72, 1), 0, {}, 1},
      {"48 ends the reading, what follows stays unread", record(48, 0) + record(72, 1), 0, {{48, 0}}, 0},
  };
  for (const Case& c : cases) {
    TcpStreamReader reader;
    EXPECT_EQ(read(c.stream, c.piece, reader), c.expected) << c.what;
    EXPECT_EQ(reader.Discards(), c.discards) << c.what;
  }
}

TEST(TcpStreamReader, ResumesWithTheNextBytesAfterADiscard) {
  TcpStreamReader reader;
  EXPECT_TRUE(read(head(0x1234, 9, 1), 0, reader).empty());
  EXPECT_EQ(read(record(72, 1), 0, reader), (std::vector<Seen>{{72, 1}}));
  EXPECT_EQ(reader.Buffered(), 0u);
}

TEST(TcpStreamReader, NeverHoldsMoreThanItsBound) {
  // A record that claims the largest length and never ends, fed on and on.
  TcpStreamReader reader;
  Bytes stream = head(kMarker, kMaxLength, 25);
  const Bytes junk(64 * 1024, 0x11);
  for (int i = 0; i < 40; ++i) stream.insert(stream.end(), junk.begin(), junk.end());
  read(stream, 1008, reader);
  EXPECT_LE(reader.Buffered(), TcpStreamReader::kMaxBuffered);
  EXPECT_GE(reader.Discards(), 1u);
}
