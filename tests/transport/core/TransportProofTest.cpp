// The accepting side learns whether a peer receives at the address it
// claims (its challenge comes back), and a listening endpoint answers the
// datagrams of connections it does not know with a close, which ends an
// established connection at once but not one still connecting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "TransportFixture.h"
#include "support/TestSupport.h"

using namespace wirelaytest;
using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

std::string Dg(uint32_t id, uint32_t seq, uint32_t type, uint32_t last, size_t payload = 0) {
  std::string d(16 + payload, 'p');
  const uint32_t w[4] = {id, seq, type, last};
  std::memcpy(d.data(), w, 16);
  return d;
}

constexpr uint32_t kConnect = 0x0000ffff;  // type 0, a window
constexpr uint32_t kData = 0x4000ffff;
constexpr uint32_t kWindow = 0x8000ffff;

// The accepted side of a connection from `raw`, opened by a connect datagram.
CZqNetwork_U_Socket* AcceptFrom(CZqNetwork_U& server, RawPeer& raw, uint16_t port, uint32_t id) {
  raw.SendTo(port, Dg(id, 0, kConnect, 0).data(), 16);
  CZqNetwork_U_Socket* s = nullptr;
  waitUntil(
      [&] {
        uint32_t n = 0;
        CZqNetwork_U_Socket** got = server.Accepts(n);
        if (n > 0) s = got[0];
        return s != nullptr;
      },
      3s);
  return s;
}

TEST(HardeningAddressProof, AnAcceptedPeerIsProvenOnlyOnceItsChallengeComesBack) {
  // A peer on the transport answers the challenge by itself.
  Pair p;
  ASSERT_TRUE(p.Open("hello"));
  EXPECT_TRUE(p.c->PeerProven()) << "the connecting side has nothing to prove";
  EXPECT_TRUE(waitUntil([&] { return p.s->PeerProven(); }, 2s));

  // A peer that only sends (a forged source address) never is, whatever
  // it sends; the challenge it would have to send back is in the window
  // datagram it never reads.
  wirelaytest::EndpointUnderTest server;
  sockaddr_in any = Loopback(0);
  ASSERT_EQ(server.Init(&any), 1);
  sockaddr_in bound{};
  ASSERT_TRUE(server.LocalAddr(&bound));
  server.Listen(1);
  RawPeer raw;
  const uint32_t id = 0x80000123u;
  CZqNetwork_U_Socket* s = AcceptFrom(server, raw, PortOf(bound), id);
  ASSERT_NE(s, nullptr);
  std::string window;
  ASSERT_TRUE(raw.Recv(window, 2s));
  ASSERT_EQ(window.size(), 16u);
  ASSERT_EQ(Word(window, 8) >> 29, 4u);
  const uint32_t challenge = Word(window, 12);
  EXPECT_NE(challenge, 0u);
  for (uint32_t guess : {0u, 1u, challenge ^ 1u, challenge + 1u}) {
    raw.SendTo(PortOf(bound), Dg(id, 0, kWindow, guess).data(), 16);
    std::string ack = Dg(id, 0, 0x6000ffff, guess, 4);
    raw.SendTo(PortOf(bound), ack.data(), ack.size());
  }
  raw.SendTo(PortOf(bound), Dg(id, 0, kData, 1, 10).data(), 26);
  EXPECT_FALSE(waitUntil([&] { return s->PeerProven(); }, 300ms));
  // The challenge sent back proves it.
  raw.SendTo(PortOf(bound), Dg(id, 0, kWindow, challenge).data(), 16);
  EXPECT_TRUE(waitUntil([&] { return s->PeerProven(); }, 2s));
  server.Close(s);
  server.Quit();
}

TEST(HardeningUnknownConnection, AListeningEndpointAnswersWithACloseThatEndsAnEstablishedConnection) {
  // The first server is a plain socket that takes the connect and then
  // vanishes without a word, as a server killed with SIGKILL; a fresh
  // endpoint then listens on its port, as the server started again.
  wirelaytest::EndpointUnderTest client;
  sockaddr_in any = Loopback(0);
  ASSERT_EQ(client.Init(&any), 1);
  uint16_t port = 0;
  CZqNetwork_U_Socket* c = nullptr;
  {
    RawPeer first;
    port = first.Port();
    sockaddr_in to = Loopback(port);
    c = client.Connect(&to, "", 0, 0, 0);
    ASSERT_NE(c, nullptr);
    std::string connect;
    ASSERT_TRUE(first.Recv(connect, 2s));
    sockaddr_in own{};
    ASSERT_TRUE(client.LocalAddr(&own));
    first.SendTo(PortOf(own), Dg(CZqNetwork_U::SwapID(Word(connect, 0)), 0, kWindow, 0).data(), 16);
    ASSERT_TRUE(waitUntil([&] { return c->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED; }, 2s));
  }
  wirelaytest::EndpointUnderTest again;
  sockaddr_in at = Loopback(port);
  ASSERT_EQ(again.Init(&at), 1);
  again.Listen(1);
  // The client's next datagram (data or keep-alive) is answered with a
  // close: the client knows at once, not after its silence.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(c->Send("x", 1, 0), 1);
  EXPECT_TRUE(waitUntil([&] { return c->State() == CZqNetwork_U_Socket::STATE_CLOSED; }, 3s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  uint32_t n = 9;
  again.Accepts(n);
  EXPECT_EQ(n, 0u) << "data opens no connection";
  client.Close(c);
  client.Quit();

  // What the answer looks like: a close with the connection's id, marked.
  RawPeer raw;
  const uint32_t id = 0x80000777u;
  raw.SendTo(port, Dg(id, 5, kData, 1, 4).data(), 20);
  std::string close;
  ASSERT_TRUE(raw.Recv(close, 2s));
  ASSERT_EQ(close.size(), 16u);
  EXPECT_EQ(Word(close, 0), CZqNetwork_U::SwapID(id));
  EXPECT_EQ(Word(close, 8) >> 29, 1u);
  EXPECT_EQ(Word(close, 12), CZqNetwork_U_Dg::kUnknownConnection);
  // A close is never answered: two such endpoints do not talk forever.
  raw.SendTo(port, Dg(0x80000778u, 0, 0x20000000, 0).data(), 16);
  EXPECT_FALSE(raw.Recv(close, 300ms));
  again.Quit();
}

TEST(HardeningUnknownConnection, AConnectionStillConnectingIgnoresTheAnswer) {
  // A peer whose connect was lost sends its data to an endpoint that does
  // not know it yet: the answer must not end the connection, the connect
  // that follows opens it.
  RawPeer fake;  // plays the server: takes the connect, answers "unknown"
  wirelaytest::EndpointUnderTest client;
  sockaddr_in any = Loopback(0);
  ASSERT_EQ(client.Init(&any), 1);
  sockaddr_in to = Loopback(fake.Port());
  CZqNetwork_U_Socket* c = client.Connect(&to, "", 0, 0, 0);
  ASSERT_NE(c, nullptr);
  std::string connect;
  sockaddr_in from{};
  ASSERT_TRUE(fake.Recv(connect, 2s, &from));
  const uint32_t id = Word(connect, 0);
  const uint32_t words[4] = {CZqNetwork_U::SwapID(id), 0, CZqNetwork_U_Dg::kCloseWord,
                             CZqNetwork_U_Dg::kUnknownConnection};
  fake.SendTo(PortOf(from), words, sizeof words);
  EXPECT_FALSE(waitUntil([&] { return c->State() == CZqNetwork_U_Socket::STATE_CLOSED; }, 300ms));
  EXPECT_EQ(c->State(), CZqNetwork_U_Socket::STATE_CONNECTING);
  // A plain close still ends it.
  const uint32_t plain[4] = {CZqNetwork_U::SwapID(id), 0, CZqNetwork_U_Dg::kCloseWord, 0};
  fake.SendTo(PortOf(from), plain, sizeof plain);
  EXPECT_TRUE(waitUntil([&] { return c->State() == CZqNetwork_U_Socket::STATE_CLOSED; }, 2s));
  client.Close(c);
  client.Quit();
}

TEST(HardeningUnknownConnection, AnswersAreRateBoundAndNeverLargerThanWhatTheyAnswer) {
  // Datagrams of unknown connections, as anyone can send with a forged
  // source: the endpoint must not be a lever against that address. Each
  // answer is 16 bytes, no more than the smallest datagram it answers, and
  // they come at most kUnknownAnswersPerSecond a second.
  wirelaytest::EndpointUnderTest server;
  sockaddr_in any = Loopback(0);
  ASSERT_EQ(server.Init(&any), 1);
  sockaddr_in bound{};
  ASSERT_TRUE(server.LocalAddr(&bound));
  server.Listen(1);
  RawPeer raw;
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> answers{0}, oversized{0};
  std::thread reader([&] {
    std::string got;
    while (!stop.load())
      if (raw.Recv(got, 100ms)) {
        ++answers;
        if (got.size() > 16) ++oversized;
      }
  });
  // Shorter than a header: not answered at all.
  raw.SendTo(PortOf(bound), Dg(0x80000001u, 0, kData, 1).data(), 15);
  ASSERT_FALSE(waitUntil([&] { return answers.load() > 0; }, 300ms));
  const auto start = std::chrono::steady_clock::now();
  constexpr uint32_t kSent = 3 * CZqNetwork_U::kUnknownAnswersPerSecond;
  for (uint32_t i = 0; i < kSent; ++i) {
    // Window (16 bytes), ack (20) and data (up to a full datagram) alike.
    if (i % 3 == 0) raw.SendTo(PortOf(bound), Dg(0x80001000u + i, 0, kWindow, 0).data(), 16);
    if (i % 3 == 1) raw.SendTo(PortOf(bound), Dg(0x80001000u + i, 0, 0x6000ffff, 0, 4).data(), 20);
    if (i % 3 == 2)
      raw.SendTo(PortOf(bound), Dg(0x80001000u + i, i, kData, 1, 1 + i % 1008).data(), 17 + i % 1008);
  }
  // Whatever comes, comes within moments of the last datagram.
  uint32_t seen = 0;
  while (waitUntil([&] { return answers.load() != seen; }, 500ms)) seen = answers.load();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  stop = true;
  reader.join();
  EXPECT_GT(answers.load(), 0u);
  EXPECT_EQ(oversized.load(), 0u);
  // Each second since the first answer opens one more allowance.
  const auto allowed =
      static_cast<uint32_t>(CZqNetwork_U::kUnknownAnswersPerSecond * (1 + static_cast<uint32_t>(seconds)));
  EXPECT_LE(answers.load(), allowed) << kSent << " sent in " << seconds << " s";
  // The endpoint still takes a real connection.
  RawPeer peer;
  CZqNetwork_U_Socket* s = AcceptFrom(server, peer, PortOf(bound), 0x80000999u);
  EXPECT_NE(s, nullptr);
  server.Close(s);
  server.Quit();
}

}  // namespace
