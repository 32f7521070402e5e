// The two timings against each other through the test's own relay: the
// client has one timing and the server the other (swapped in the plain
// variant of the run), and a stream goes each way at once, so that each
// timing sends to and receives from the other. Every message must arrive
// whole and in order, and no receiver may wait long for anything.
#include <gtest/gtest.h>

#include "UdpRelay.h"
#include "WirelayPair.h"
#include "transport/TimingUnderTest.h"

namespace lossy {
namespace {

struct InteropCase {
  const char* name;
  Impairment impairment;  // both directions
  std::uint64_t bytes;    // each way
};
void PrintTo(const InteropCase& c, std::ostream* os) { *os << c.name; }

class TimingInterop : public ::testing::TestWithParam<InteropCase> {};

TEST_P(TimingInterop, BothWaysIntactInOrderAndWithoutStalls) {
  const InteropCase& c = GetParam();
  const CZqNetwork_U::TIMING mine = wirelaytest::TimingUnderTest();
  const CZqNetwork_U::TIMING other =
      mine == CZqNetwork_U::TIMING_PLAIN ? CZqNetwork_U::TIMING_PROMPT : CZqNetwork_U::TIMING_PLAIN;
  std::string why;
  WirelayPair pair;
  pair.setTimings(mine, other);
  ASSERT_TRUE(pair.start(why)) << why;
  UdpRelay relay(pair.serverPort(), 11);
  ASSERT_TRUE(relay.ok());
  relay.setImpairment(Direction::ToServer, c.impairment);
  relay.setImpairment(Direction::ToClient, c.impairment);
  ASSERT_TRUE(pair.connect(relay.port(), std::chrono::seconds(20), why)) << why;

  const TransferResult r = transferBothWays(pair, 21, c.bytes, std::chrono::seconds(100));
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_GE(r.bytes, 2 * c.bytes);
  ASSERT_EQ(r.stallSeconds.size(), 2u);
  // What the prompt timing sends never waits long. The plain timing waits
  // for its timer after some losses, a second at most per resend lost
  // again, and on a lossy path now and then for several in a row.
  for (int way = 0; way < 2; ++way) {
    const bool promptSends = (way == 0 ? mine : other) == CZqNetwork_U::TIMING_PROMPT;
    EXPECT_LT(r.stallSeconds[way], promptSends ? 1.0 : 6.0) << (way == 0 ? "to the server" : "to the client");
  }
  std::printf("%s: %llu bytes both ways in %.1f s, longest waits %.2f s (to the server) and %.2f s\n", c.name,
              static_cast<unsigned long long>(r.bytes), r.seconds, r.stallSeconds[0], r.stallSeconds[1]);
}

INSTANTIATE_TEST_SUITE_P(Paths, TimingInterop,
                         ::testing::Values(InteropCase{"Loss5", impairment(5, 0, 0, 0), 20'000'000},
                                           InteropCase{"Reorder10", impairment(0, 0, 10, 0), 20'000'000},
                                           InteropCase{"Duplicate5", impairment(0, 5, 0, 0), 20'000'000},
                                           // A round trip of 100 ms carries at most one 64 KB
                                           // window per round trip: 4 MB take about 12 s.
                                           InteropCase{"Delay50ms", impairment(0, 0, 0, 50), 4'000'000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lossy
