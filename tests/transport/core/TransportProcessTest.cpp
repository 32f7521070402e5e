// Two processes on loopback: a peer that echoes, then freezes (SIGSTOP).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "TransportFixture.h"
#include "support/BuildPath.h"
#include "support/TestSupport.h"
#include "transport/Silence.h"

extern char** environ;

using namespace wirelaytest;
using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

class PeerProcess {
 public:
  explicit PeerProcess(uint16_t port) {
    const std::string p = std::to_string(port);
    char* argv[] = {const_cast<char*>(TRANSPORT_PEER_PATH), const_cast<char*>(p.c_str()), nullptr};
    if (posix_spawn(&m_pid, TRANSPORT_PEER_PATH, nullptr, nullptr, argv, environ) != 0) m_pid = -1;
  }
  ~PeerProcess() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      kill(m_pid, SIGCONT);
      waitpid(m_pid, nullptr, 0);
    }
  }
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
};

struct Server {
  Server() {
    sockaddr_in any = Loopback(0);
    ok = net.Init(&any) == 1 && net.LocalAddr(&bound);
    net.Listen(1);
  }
  ~Server() {
    if (s) net.Close(s);
    net.Quit();
  }
  bool AcceptOne() {
    return waitUntil(
        [&] {
          uint32_t n = 0;
          CZqNetwork_U_Socket** got = net.Accepts(n);
          if (n) s = got[0];
          return s != nullptr;
        },
        10s);
  }
  wirelaytest::EndpointUnderTest net;
  sockaddr_in bound{};
  bool ok = false;
  CZqNetwork_U_Socket* s = nullptr;
};

// A connection waits 30 s for a silent peer; the environment may only lower
// that, and only to a whole number of milliseconds it can keep.
TEST(TransportProcess, SilenceIs30sUnlessTheEnvironmentLowersIt) {
  const struct {
    const char* value;  // null: unset
    uint32_t ms;
  } cases[] = {{nullptr, 30000}, {"", 30000},   {"abc", 30000},   {"99", 30000},
               {"40000", 30000}, {"-5", 30000}, {"3000x", 30000}, {" 3000", 30000},
               {"+3000", 30000}, {"100", 100},  {"3000", 3000},   {"30000", 30000}};
  for (const auto& c : cases)
    EXPECT_EQ(wirelay::SilenceMsFrom(c.value), c.ms) << (c.value ? c.value : "unset");
}

TEST(TransportProcess, EchoesAcrossProcessesThenDropsAFrozenPeerAfterTheSilence) {
  // 3 s instead of 30: the counting is the same (no thread runs yet).
  ::setenv("WIRELAY_SILENCE_MS", "3000", 1);
  ASSERT_EQ(wirelay::SilenceMs(), 3000u);
  Server srv;
  ASSERT_TRUE(srv.ok);
  PeerProcess peer(PortOf(srv.bound));
  ASSERT_GT(peer.Pid(), 0);
  ASSERT_TRUE(srv.AcceptOne());
  uint32_t n = 0;
  const char* rdata = srv.s->RData(n);
  EXPECT_EQ(std::string(rdata, n), "peer");
  const std::string m = Pattern(250000, 21);
  ASSERT_EQ(srv.s->Send(m.data(), static_cast<uint32_t>(m.size()), 1), 1);
  auto back = ReceiveMessages(srv.s, 1, 20s);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0].bytes == m);

  ASSERT_EQ(kill(peer.Pid(), SIGSTOP), 0);
  const auto frozen = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitUntil([&] { return srv.s->State() == CZqNetwork_U_Socket::STATE_CLOSED; }, 15s));
  const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - frozen).count();
  EXPECT_GE(after, 2.5);
  EXPECT_LE(after, 4.5);
}

// A burst that the receiver reads in one batch (its process stood still
// while the burst came) costs the sender one ack to read per message under
// the prompt timing (none sooner than every third datagram), and one per
// third datagram under the plain one; the last ack covers the whole burst.
TEST(TransportProcess, ABurstReadInOneBatchIsAcknowledgedPerMessage) {
  constexpr uint32_t kBurst = 30;  // within one receive batch and the window
  const struct {
    uint32_t messageLength;  // datagrams; 0: no message ends in the burst
    size_t promptAcks, plainAcks;
  } cases[] = {{0, 1, kBurst / 3}, {5, kBurst / 5, kBurst / 3}, {1, kBurst / 3, kBurst / 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.messageLength);
    RawPeer raw;
    PeerProcess peer(raw.Port());
    ASSERT_GT(peer.Pid(), 0);
    auto words = [](std::initializer_list<uint32_t> w) {
      std::string out;
      for (uint32_t v : w) out.append(reinterpret_cast<const char*>(&v), 4);
      return out;
    };
    std::string d;
    sockaddr_in from{};
    uint32_t id = 0;
    while (id == 0 && raw.Recv(d, 10s, &from))
      if (d.size() >= 16 && Word(d, 8) >> 29 == 0) id = Word(d, 0);  // the peer's connect
    ASSERT_NE(id, 0u);
    const uint16_t port = PortOf(from);
    const uint32_t ours = CZqNetwork_U::SwapID(id);
    const std::string window = words({ours, 0, 0x80000000u | 0xffffu, 0});
    raw.SendTo(port, window.data(), window.size());
    ASSERT_EQ(kill(peer.Pid(), SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(peer.Pid(), &status, WUNTRACED), peer.Pid());  // stopped, not only signalled
    ASSERT_TRUE(WIFSTOPPED(status));
    for (uint32_t seq = 0; seq < kBurst; ++seq) {
      const bool last = c.messageLength != 0 && (seq + 1) % c.messageLength == 0;
      std::string data = words({ours, seq, 0x40000000u, last ? 1u : 0u});
      data.append(1008, 'b');
      raw.SendTo(port, data.data(), data.size());
    }
    ASSERT_EQ(kill(peer.Pid(), SIGCONT), 0);
    // Every ack until the one for the whole burst, and whatever follows it
    // within a moment (the peer's echoes of the messages are not acks).
    std::vector<uint32_t> acked;
    const auto end = std::chrono::steady_clock::now() + 5s;
    auto wait = [&] {
      if (!acked.empty() && acked.back() == kBurst) return 200ms;
      return std::max(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()), 1ms);
    };
    while (std::chrono::steady_clock::now() < end && raw.Recv(d, wait()))
      if (d.size() == 20 && Word(d, 0) == id && Word(d, 8) >> 29 == 3) acked.push_back(Word(d, 4));
    ASSERT_FALSE(acked.empty());
    EXPECT_EQ(acked.back(), kBurst);
    const size_t expected = TimingUnderTest() == CZqNetwork_U::TIMING_PROMPT ? c.promptAcks : c.plainAcks;
    EXPECT_EQ(acked.size(), expected) << testing::PrintToString(acked);
  }
}

TEST(TransportProcess, PeerProcessEndingShowsAsCloseAtOnce) {
  Server srv;
  ASSERT_TRUE(srv.ok);
  PeerProcess peer(PortOf(srv.bound));
  ASSERT_TRUE(srv.AcceptOne());
  // One echo first: the peer is then past its Connect.
  ASSERT_EQ(srv.s->Send("ping", 4, 0), 1);
  auto back = ReceiveMessages(srv.s, 1, 5s);
  ASSERT_EQ(back.size(), 1u);
  // Closing our side ends the peer's Recv; the peer closes and exits.
  srv.net.Close(srv.s);
  srv.s = nullptr;
  int status = -1;
  ASSERT_TRUE(waitUntil([&] { return waitpid(peer.Pid(), &status, WNOHANG) == peer.Pid(); }, 5s));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
