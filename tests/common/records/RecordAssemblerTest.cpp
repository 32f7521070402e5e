// The reassembly rules on datagram sequences: lengths, the bound and the
// short records, with the client's bounds and the server's.
#include <gtest/gtest.h>

#include <vector>

#include "common/records/RecordAssembler.h"

namespace {

TEST(RecordAssembler, BoundAndShortRecordsNeverShiftTheNextRecord) {
  RecordAssembler a(2000, 76);
  std::vector<uint8_t> chunk(1000, 7);
  auto add = [&](uint32_t payload, bool last) { return a.Add(payload + 16, chunk.data(), last); };
  // 1000 + 999 fits, 2000 does not (the buffer is never filled).
  EXPECT_FALSE(add(1000, false));
  EXPECT_TRUE(add(999, true));
  EXPECT_EQ(a.size(), 1999u);
  EXPECT_FALSE(add(1000, false));
  EXPECT_FALSE(add(1000, false));  // overflow: the record is dropped ...
  EXPECT_FALSE(add(500, true));    // ... up to its last datagram
  EXPECT_EQ(a.droppedOversized(), 1u);
  EXPECT_FALSE(add(60, true));  // shorter than a record: dropped at its end
  EXPECT_EQ(a.droppedShort(), 1u);
  EXPECT_TRUE(add(76, true));
  EXPECT_EQ(a.size(), 76u);
  EXPECT_FALSE(a.Add(16, chunk.data(), true));  // no payload: an impossible length
  EXPECT_FALSE(a.Add(1'000'016, chunk.data(), true));
  EXPECT_TRUE(add(100, true));
  EXPECT_EQ(a.size(), 100u);
}

}  // namespace

namespace {
// Feeds one message as datagrams of at most 1008 payload bytes.
bool feed(RecordAssembler& m, const std::vector<uint8_t>& message) {
  size_t at = 0;
  bool complete = false;
  do {
    size_t n = std::min<size_t>(1008, message.size() - at);
    complete = m.Add(static_cast<uint32_t>(n + 16), message.data() + at, at + n == message.size());
    at += n;
  } while (at < message.size());
  return complete;
}
}  // namespace

TEST(RecordAssembler, SizesAtTheLimits) {
  RecordAssembler m(RecordAssembler::kServerMaxRecord, RecordAssembler::kServerMinRecord);
  EXPECT_FALSE(feed(m, std::vector<uint8_t>(11, 1)));
  std::vector<uint8_t> twelve(12, 2);
  ASSERT_TRUE(feed(m, twelve));
  EXPECT_EQ(std::vector<uint8_t>(m.data(), m.data() + m.size()), twelve);
  ASSERT_TRUE(feed(m, std::vector<uint8_t>(3'999'999, 3)));
  EXPECT_EQ(m.size(), 3'999'999u);
  EXPECT_FALSE(feed(m, std::vector<uint8_t>(4'000'000, 4)));
  EXPECT_EQ(m.droppedOversized(), 1u);
  // The next message starts afresh.
  ASSERT_TRUE(feed(m, twelve));
  EXPECT_EQ(m.size(), 12u);
}

TEST(RecordAssembler, HeaderOnlyDatagramDoesNotEndAMessage) {
  RecordAssembler m(RecordAssembler::kServerMaxRecord, RecordAssembler::kServerMinRecord);
  uint8_t bytes[20] = {};
  EXPECT_FALSE(m.Add(26, bytes, false));
  EXPECT_FALSE(m.Add(16, bytes, true));  // ignored whole, flag and all
  EXPECT_TRUE(m.Add(18, bytes, true));
  EXPECT_EQ(m.size(), 12u);
}

TEST(RecordAssembler, NeverFlaggedStreamStaysBounded) {
  RecordAssembler m(RecordAssembler::kServerMaxRecord, RecordAssembler::kServerMinRecord);
  std::vector<uint8_t> chunk(1008, 5);
  for (int i = 0; i < 5000; ++i) EXPECT_FALSE(m.Add(1024, chunk.data(), false));  // ~5 MB, never flagged
  EXPECT_LT(m.size(), RecordAssembler::kServerMaxRecord);
  EXPECT_EQ(m.droppedOversized(), 1u);
  // Its last fragment ends the discarded message; the next one is whole.
  EXPECT_FALSE(m.Add(1024, chunk.data(), true));
  EXPECT_TRUE(m.Add(1024, chunk.data(), true));
  EXPECT_EQ(m.size(), 1008u);
}
