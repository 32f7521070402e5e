// Transfers over a lossy link: the two endpoints run in a network namespace
// of the test's own whose input hook drops a share of all UDP datagrams
// (data and acknowledgements alike). Every message must arrive whole, in
// order and with its checksum intact. Sizes are chosen so that each case
// stays well inside two minutes on the build machine.
#include <gtest/gtest.h>

#include "NetNamespace.h"
#include "WirelayPair.h"

namespace lossy {
namespace {

struct LossCase {
  const char* name;
  int lossPercent;
  std::uint64_t bytes;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class LossyTransfer : public ::testing::TestWithParam<LossCase> {};

TEST_P(LossyTransfer, ArrivesIntactAndInOrder) {
  const LossCase& c = GetParam();
  std::string why;
  auto ns = NetNamespace::enter(why);
  // Without loss the machine's own loopback does as well.
  if (!ns && c.lossPercent > 0) GTEST_SKIP() << why;
  if (ns && c.lossPercent > 0 && !ns->dropUdpPercent(c.lossPercent, why)) GTEST_SKIP() << why;

  WirelayPair pair;
  ASSERT_TRUE(pair.start(why)) << why;
  ASSERT_TRUE(pair.connect(pair.serverPort(), std::chrono::seconds(20), why)) << why;
  const TransferResult r = transfer(pair, true, 1000 + c.lossPercent, c.bytes, std::chrono::seconds(100));
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_GE(r.bytes, c.bytes);
  RecordProperty("seconds", std::to_string(r.seconds));
  std::printf("%d%% loss: %llu bytes in %u messages, %.1f s\n", c.lossPercent,
              static_cast<unsigned long long>(r.bytes), r.messages, r.seconds);
}

INSTANTIATE_TEST_SUITE_P(Loss, LossyTransfer,
                         ::testing::Values(LossCase{"NoLoss50MB", 0, 50'000'000},
                                           LossCase{"Loss2Percent50MB", 2, 50'000'000},
                                           LossCase{"Loss5Percent5MB", 5, 5'000'000},
                                           LossCase{"Loss10Percent1MB", 10, 1'000'000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lossy
