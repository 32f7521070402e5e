// The reassembly rules on datagram sequences: lengths, the bound and the
// short records.
#include <gtest/gtest.h>

#include <vector>

#include "client/protocol/RecordAssembler.h"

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
