// What outsiders can send: junk, oversized datagrams, forged datagrams for a
// fixed-id connection. None of it may disturb a working connection.
#include <gtest/gtest.h>

#include <cstring>

#include "TransportFixture.h"
#include "support/TestSupport.h"

using namespace wirelaytest;
using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

std::string Dg(uint32_t id, uint32_t seq, uint32_t type, uint32_t last, size_t payload = 0) {
  std::string d(16 + payload, 'j');
  const uint32_t w[4] = {id, seq, type, last};
  std::memcpy(d.data(), w, 16);
  return d;
}

void ExpectRoundTrip(Pair& p, const std::string& what) {
  SCOPED_TRACE(what);
  const std::string m = Pattern(3000, 11);
  ASSERT_EQ(p.c->Send(m.data(), 3000, 0), 1);
  auto got = ReceiveMessages(p.s, 1, 5s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].bytes == m);
  ASSERT_EQ(p.s->Send(m.data(), 3000, 0), 1);
  got = ReceiveMessages(p.c, 1, 5s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].bytes == m);
  EXPECT_EQ(p.c->State(), CZqNetwork_U_Socket::STATE_ESTABLISHED);
  EXPECT_EQ(p.s->State(), CZqNetwork_U_Socket::STATE_ESTABLISHED);
}

TEST(TransportJunk, JunkAndOversizedDatagramsChangeNothing) {
  Pair p;
  ASSERT_TRUE(p.Open());
  RawPeer raw;
  const uint16_t port = p.ServerPort();
  const uint32_t serverSideId = CZqNetwork_U::SwapID(p.s->ID());  // what the client writes
  // Shorter than a header.
  for (size_t n = 0; n < 16; ++n) raw.SendTo(port, std::string(n, 'x').data(), n);
  // Types 5-7, unknown ids of every type, the connection's own id from a
  // stranger's address (an automatic id is bound to its address).
  for (uint32_t t = 1; t < 8; ++t) {  // (type 0 would be a proper connect)
    raw.SendTo(port, Dg(0x12345678, 0, t << 29, 1, 8).data(), 24);
    raw.SendTo(port, Dg(serverSideId, 0, t << 29, 1, 8).data(), 24);
  }
  raw.SendTo(port, Dg(serverSideId, 0, 0x20000000, 0).data(), 16);  // forged close
  raw.SendTo(port, Dg(serverSideId, 0, 0x60000000, 0).data(), 16);  // short ack
  // Oversized: a header-valid close for the real connection, truncated on
  // receipt; must be dropped rather than read as a close.
  for (size_t n : {size_t{1025}, size_t{1500}, size_t{65507}}) {
    std::string d = Dg(serverSideId, 0, 0x20000000, 0, n - 16);
    raw.SendTo(port, d.data(), d.size());
  }
  ExpectRoundTrip(p, "after junk");
  // Listening is off: a connect datagram from the stranger opens nothing.
  p.server->Listen(0);
  RawPeer stranger;
  stranger.SendTo(port, Dg(0x80000055u, 0, 0xffff, 0).data(), 16);
  std::string answer;
  EXPECT_FALSE(stranger.Recv(answer, 300ms));
  uint32_t n = 9;
  p.server->Accepts(n);
  EXPECT_EQ(n, 0u);
}

// A fixed-id connection follows a new source address only for a datagram
// that fits its numbering; out-of-window data is refused, and the window it
// advertises never spills into the type bits.
TEST(TransportJunk, FixedIdConnectionIgnoresForgedDatagramsAndBoundsWhatItHolds) {
  Pair p;
  ASSERT_TRUE(p.Open("", 0x777));
  ExpectRoundTrip(p, "fixed id");
  RawPeer raw;
  const uint16_t port = p.ServerPort();
  const uint32_t wireId = 0x777;  // the client's id; the server turns it
  const uint16_t clientPort = PortOf(p.s->RemoteAddr());
  // Out of window: far-ahead data, an ack beyond what was sent, a close.
  raw.SendTo(port, Dg(wireId, 1000000, 0x40000000, 1, 100).data(), 116);
  raw.SendTo(port, Dg(wireId, 5000, 0x80000000 | 0xffff, 0).data(), 16);
  raw.SendTo(port, Dg(wireId, 0, 0x20000000, 0).data(), 16);
  ExpectRoundTrip(p, "after forged datagrams");
  EXPECT_EQ(PortOf(p.s->RemoteAddr()), clientPort);

  // In-window data ahead of order from elsewhere (as after a peer's address
  // change): the connection follows, holds at most its window, and every
  // ack it sends is a proper ack.
  const uint32_t e = p.s->m_nSeqExpect.load();
  for (uint32_t k = 1; k <= 200; ++k) {
    std::string d = Dg(wireId, e + k, 0x40000000, 0, 1008);
    raw.SendTo(port, d.data(), d.size());
  }
  EXPECT_TRUE(waitUntil([&] { return PortOf(p.s->RemoteAddr()) == raw.Port(); }, 2s));
  std::string a;
  int acks = 0;
  while (raw.Recv(a, 300ms)) {
    if (a.size() == 20 && (Word(a, 8) >> 29) == 3) {
      ++acks;
      EXPECT_LE(Word(a, 8) & 0x1fffffffu, 0xffffu);
    } else {
      EXPECT_EQ(Word(a, 8) >> 29, 4u) << "only acks and window datagrams expected";
    }
  }
  EXPECT_GT(acks, 0);
  EXPECT_LE(p.s->m_nHeld.load(), 2u * 0xffffu);
}

}  // namespace
