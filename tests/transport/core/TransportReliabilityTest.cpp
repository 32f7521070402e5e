// The sender's side of reliability against a scripted receiver (a plain UDP
// socket that answers as a peer would): fast resend at the fourth duplicate
// ack, the timer resend and what both do to the congestion window.
#include <gtest/gtest.h>

#include <cstring>

#include "TransportFixture.h"
#include "support/TestSupport.h"

using namespace wirelaytest;
using namespace std::chrono_literals;

namespace {

std::string Words(std::initializer_list<uint32_t> w) {
  std::string d(w.size() * 4, '\0');
  size_t i = 0;
  for (uint32_t v : w) std::memcpy(d.data() + 4 * i++, &v, 4);
  return d;
}

struct ScriptedPeer {
  RawPeer raw;
  uint32_t id = 0;  // the id this side writes (the client's turned)

  // Next data datagram's sequence number, or -1 when none came in time.
  int64_t NextData(std::chrono::milliseconds t) {
    std::string d;
    const auto end = std::chrono::steady_clock::now() + t;
    while (std::chrono::steady_clock::now() < end) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (!raw.Recv(d, std::max(left, 1ms))) return -1;
      if (d.size() > 16 && Word(d, 8) == 0x40000000u) return Word(d, 4);
    }
    return -1;
  }
  void Ack(uint16_t port, uint32_t next, uint32_t sel) {
    const std::string a = Words({id, next, 0x60000000u | 0xffffu, 0, sel});
    raw.SendTo(port, a.data(), a.size());
  }
};

uint32_t Cwnd(CZqNetwork_U_Socket* s) {
  std::lock_guard<std::mutex> l(s->m_Flux.m_Lock);
  return s->m_Flux.m_nCwnd;
}
uint32_t Thresh(CZqNetwork_U_Socket* s) {
  std::lock_guard<std::mutex> l(s->m_Flux.m_Lock);
  return s->m_Flux.m_nSSThresh;
}

TEST(TransportReliability, FourthDuplicateAckResendsAtOnceAndTimerResendResetsTheWindow) {
  CZqNetwork_U net;
  sockaddr_in any = Loopback(0);
  ASSERT_EQ(net.Init(&any), 1);
  sockaddr_in local{};
  ASSERT_TRUE(net.LocalAddr(&local));
  const uint16_t port = PortOf(local);
  ScriptedPeer peer;
  sockaddr_in to = Loopback(peer.raw.Port());
  CZqNetwork_U_Socket* c = net.Connect(&to, nullptr, 0, 0, 0);
  ASSERT_NE(c, nullptr);
  peer.id = CZqNetwork_U::SwapID(c->ID());
  // The answer to the connect: next expected 0, a full window.
  const std::string win = Words({peer.id, 0, 0x80000000u | 0xffffu, 0});
  peer.raw.SendTo(port, win.data(), win.size());
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return c->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED; }, 2s));

  const std::string m(1008, 'd');
  for (int i = 0; i < 10; ++i) ASSERT_EQ(c->Send(m.data(), 1008, 0), 1);
  // The first congestion window (3072 bytes) lets three datagrams out.
  for (int64_t want = 0; want < 3; ++want) ASSERT_EQ(peer.NextData(1s), want);
  EXPECT_EQ(peer.NextData(50ms), -1);
  // Acknowledging datagram 0 grows the window by 1024 in slow start: two more.
  peer.Ack(port, 1, 0);
  EXPECT_EQ(peer.NextData(1s), 3);
  EXPECT_EQ(peer.NextData(1s), 4);
  EXPECT_EQ(Cwnd(c), 4096u);
  // Three duplicates: nothing; the fourth: datagram 1 again at once.
  for (int i = 0; i < 3; ++i) peer.Ack(port, 1, 0);
  if (peer.NextData(60ms) != -1) {
    // Only the coarse retransmission timer may have sent it meanwhile.
    std::lock_guard<std::mutex> l(c->m_UnackLock);
    ASSERT_NE(c->m_Unacked.First(), nullptr);
    EXPECT_GT(c->m_Unacked.First()->m_nRetry, 0u);
  }
  const auto fourth = std::chrono::steady_clock::now();
  peer.Ack(port, 1, 0);
  EXPECT_EQ(peer.NextData(150ms), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - fourth, 150ms);
  // Windows halved from the 4096 bytes in flight, but never below 3072 (set
  // just after the resend leaves).
  EXPECT_TRUE(testsupport::waitUntil([&] { return Cwnd(c) == 3072u && Thresh(c) == 3072u; }, 1s))
      << Cwnd(c) << " " << Thresh(c);
  // Silence from the peer: the timer resends (within about 1.2 s) and the
  // congestion window starts again at 3072.
  const auto quiet = std::chrono::steady_clock::now();
  EXPECT_EQ(peer.NextData(1500ms), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - quiet, 1400ms);
  EXPECT_TRUE(testsupport::waitUntil([&] { return Cwnd(c) == 3072u; }, 1s)) << Cwnd(c);
  // Everything acknowledged: the rest flows.
  peer.Ack(port, 5, 4);
  for (int64_t want = 5; want < 10; ++want) {
    int64_t got = peer.NextData(1s);
    while (got >= 0 && got < want) got = peer.NextData(1s);  // resends of earlier ones
    ASSERT_EQ(got, want);
    peer.Ack(port, static_cast<uint32_t>(want + 1), static_cast<uint32_t>(want));
  }
  net.Close(c);
}

}  // namespace
