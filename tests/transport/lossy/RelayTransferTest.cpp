// Transfers through the test's own relay, which duplicates, reorders,
// delays and (in one case) loses datagrams in both directions. The relay
// needs no privilege, so these run everywhere.
#include <gtest/gtest.h>

#include "UdpRelay.h"
#include "WirelayPair.h"

namespace lossy {
namespace {

struct RelayCase {
  const char* name;
  Impairment impairment;  // applied to both directions
  std::uint64_t bytes;
  bool bothWays;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const RelayCase& c, std::ostream* os) { *os << c.name; }

class RelayTransfer : public ::testing::TestWithParam<RelayCase> {};

TEST_P(RelayTransfer, ArrivesIntactAndInOrder) {
  const RelayCase& c = GetParam();
  std::string why;
  WirelayPair pair;
  ASSERT_TRUE(pair.start(why)) << why;
  UdpRelay relay(pair.serverPort(), 42);
  ASSERT_TRUE(relay.ok());
  relay.setImpairment(Direction::ToServer, c.impairment);
  relay.setImpairment(Direction::ToClient, c.impairment);
  ASSERT_TRUE(pair.connect(relay.port(), std::chrono::seconds(20), why)) << why;

  const TransferResult r = c.bothWays ? transferBothWays(pair, 7, c.bytes, std::chrono::seconds(100))
                                      : transfer(pair, true, 7, c.bytes, std::chrono::seconds(100));
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_GE(r.bytes, c.bothWays ? 2 * c.bytes : c.bytes);
  const RelayCounts up = relay.counts(Direction::ToServer);
  const RelayCounts down = relay.counts(Direction::ToClient);
  // The impairments really happened, or the case proves nothing.
  if (c.impairment.duplicatePercent > 0) {
    EXPECT_GT(up.duplicated + down.duplicated, 0u);
  }
  if (c.impairment.reorderPercent > 0) {
    EXPECT_GT(up.reordered + down.reordered, 0u);
  }
  if (c.impairment.lossPercent > 0) {
    EXPECT_GT(up.dropped + down.dropped, 0u);
  }
  std::printf("%s: %llu bytes, %.1f s; to server %llu sent %llu dup %llu reordered %llu lost\n", c.name,
              static_cast<unsigned long long>(r.bytes), r.seconds,
              static_cast<unsigned long long>(up.forwarded), static_cast<unsigned long long>(up.duplicated),
              static_cast<unsigned long long>(up.reordered), static_cast<unsigned long long>(up.dropped));
}

INSTANTIATE_TEST_SUITE_P(
    Relay, RelayTransfer,
    ::testing::Values(RelayCase{"Duplicate5Reorder5", impairment(0, 5, 5, 0), 20'000'000, false},
                      RelayCase{"DelayedBothWays", impairment(0, 3, 10, 2), 5'000'000, true},
                      RelayCase{"Loss2Duplicate2Reorder5", impairment(2, 2, 5, 0), 2'000'000, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lossy
