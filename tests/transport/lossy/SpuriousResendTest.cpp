// Resends on a path that loses nothing but delays each datagram by a random
// 0-20 ms (so that many overtake others): the sender must learn that the
// path only reorders and resend little, not storm it with resends of what
// is merely late.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "UdpRelay.h"
#include "WirelayPair.h"

namespace lossy {
namespace {

TEST(SpuriousResend, FewOnALosslessPathWith20msJitter) {
  std::string why;
  WirelayPair pair;
  ASSERT_TRUE(pair.start(why)) << why;
  UdpRelay relay(pair.serverPort(), 5);
  ASSERT_TRUE(relay.ok());
  Impairment jitter;
  jitter.jitterMs = 20;
  relay.setImpairment(Direction::ToServer, jitter);
  relay.setImpairment(Direction::ToClient, jitter);
  std::mutex lock;
  std::set<std::uint32_t> seen;
  std::uint64_t sent = 0;
  relay.setHook([&](Direction d, const UdpRelay::Datagram& dg) {
    WireHeader h;
    if (d == Direction::ToServer && readHeader(dg, h) && h.type() == 2 && dg.size() > 16) {
      std::lock_guard<std::mutex> g(lock);
      ++sent;
      seen.insert(h.seq);
    }
    return false;
  });
  ASSERT_TRUE(pair.connect(relay.port(), std::chrono::seconds(20), why)) << why;
  const TransferResult r = transfer(pair, true, 9, 3'000'000, std::chrono::seconds(60));
  EXPECT_TRUE(r.ok) << r.error;
  std::lock_guard<std::mutex> g(lock);
  ASSERT_GT(seen.size(), 2900u);
  const double resent = static_cast<double>(sent - seen.size()) / static_cast<double>(seen.size());
  EXPECT_LT(resent, 0.05) << sent - seen.size() << " resent of " << seen.size();
  EXPECT_GT(relay.counts(Direction::ToServer).forwarded, 0u);
  std::printf("%zu datagrams, %llu resent (%.2f%%), %.1f s\n", seen.size(),
              static_cast<unsigned long long>(sent - seen.size()), 100 * resent, r.seconds);
}

}  // namespace
}  // namespace lossy
