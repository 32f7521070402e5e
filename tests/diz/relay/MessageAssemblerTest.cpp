// Message reassembly of the server's connections: sizes at the limits and
// the bound of a message that never ends.
#include <gtest/gtest.h>

#include <vector>

#include "diz/relay/MessageAssembler.h"

namespace {
// Feeds one message as datagrams of at most 1008 payload bytes.
bool feed(MessageAssembler& m, const std::vector<uint8_t>& message) {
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

TEST(MessageAssembler, SizesAtTheLimits) {
  MessageAssembler m;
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

TEST(MessageAssembler, HeaderOnlyDatagramDoesNotEndAMessage) {
  MessageAssembler m;
  uint8_t bytes[20] = {};
  EXPECT_FALSE(m.Add(26, bytes, false));
  EXPECT_FALSE(m.Add(16, bytes, true));  // ignored whole, flag and all
  EXPECT_TRUE(m.Add(18, bytes, true));
  EXPECT_EQ(m.size(), 12u);
}

TEST(MessageAssembler, NeverFlaggedStreamStaysBounded) {
  MessageAssembler m;
  std::vector<uint8_t> chunk(1008, 5);
  for (int i = 0; i < 5000; ++i) EXPECT_FALSE(m.Add(1024, chunk.data(), false));  // ~5 MB, never flagged
  EXPECT_LT(m.size(), MessageAssembler::kMaxMessage);
  EXPECT_EQ(m.droppedOversized(), 1u);
  // Its last fragment ends the discarded message; the next one is whole.
  EXPECT_FALSE(m.Add(1024, chunk.data(), true));
  EXPECT_TRUE(m.Add(1024, chunk.data(), true));
  EXPECT_EQ(m.size(), 1008u);
}
