// Reliability against a scripted peer (a plain UDP socket that answers as a
// peer would), for each timing: when the sender resends on duplicate and
// selective acknowledgements and on its timer, what that does to the
// congestion window, and how the receiver acknowledges a hole. These tests
// set the timing they check themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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
  void Ack(uint16_t port, uint32_t next, uint32_t sel, uint32_t window = 0xffff) {
    const std::string a = Words({id, next, 0x60000000u | window, 0, sel});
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

// An endpoint with the given timing connected to a scripted peer, which
// has answered the connect with a full window.
struct ScriptedLink {
  CZqNetwork_U net;
  ScriptedPeer peer;
  CZqNetwork_U_Socket* c = nullptr;
  uint16_t port = 0;

  explicit ScriptedLink(CZqNetwork_U::TIMING timing) { net.SetTiming(timing); }
  ~ScriptedLink() {
    if (c) net.Close(c);
  }
  bool Open() {
    sockaddr_in any = Loopback(0);
    sockaddr_in local{};
    if (net.Init(&any) != 1 || !net.LocalAddr(&local)) return false;
    port = PortOf(local);
    sockaddr_in to = Loopback(peer.raw.Port());
    c = net.Connect(&to, nullptr, 0, 0, 0);
    if (c == nullptr) return false;
    peer.id = CZqNetwork_U::SwapID(c->ID());
    const std::string win = Words({peer.id, 0, 0x80000000u | 0xffffu, 0});
    peer.raw.SendTo(port, win.data(), win.size());
    return testsupport::waitUntil([&] { return c->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED; }, 2s);
  }
  void Queue(int messages) {
    const std::string m(1008, 'd');
    for (int i = 0; i < messages; ++i) ASSERT_EQ(c->Send(m.data(), 1008, 0), 1);
  }
};

struct TimingCase {
  const char* name;
  CZqNetwork_U::TIMING timing;
  int resendAtDuplicate;       // the duplicate ack that resends the first hole
  bool selectiveRepairs;       // holes named by selective acks are resent at once
  int acksForNewHole;          // copies of the ack a receiver sends for a new hole
  bool windowCountsHeldAhead;  // the advertised window counts data held behind a hole
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

const TimingCase kTimings[] = {
    {"Plain", CZqNetwork_U::TIMING_PLAIN, 4, false, 1, true},
    {"Prompt", CZqNetwork_U::TIMING_PROMPT, 3, true, 4, false},
};

class TransportReliability : public ::testing::TestWithParam<TimingCase> {};

TEST_P(TransportReliability, ResendsAtItsDuplicateThenOnTheTimer) {
  const TimingCase& tc = GetParam();
  ScriptedLink link(tc.timing);
  ASSERT_TRUE(link.Open());
  ScriptedPeer& peer = link.peer;
  link.Queue(2);
  ASSERT_EQ(peer.NextData(1s), 0);
  ASSERT_EQ(peer.NextData(1s), 1);
  // Nothing else is queued. The peer takes its time over the answer, so
  // that the round trip, and with it the resend time-out, is long enough
  // for the duplicates below to act before any timer does.
  EXPECT_EQ(peer.NextData(300ms), -1);
  peer.Ack(link.port, 1, 0);
  for (int dup = 1; dup < tc.resendAtDuplicate; ++dup) {
    peer.Ack(link.port, 1, 0);
    EXPECT_EQ(peer.NextData(50ms), -1) << "resent at duplicate " << dup;
  }
  const auto fast = std::chrono::steady_clock::now();
  peer.Ack(link.port, 1, 0);
  EXPECT_EQ(peer.NextData(200ms), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - fast, 200ms);
  // The windows after the resend: half of what was in flight or of the
  // window, never below 3072.
  EXPECT_TRUE(testsupport::waitUntil([&] { return Cwnd(link.c) == 3072u && Thresh(link.c) == 3072u; }, 1s))
      << Cwnd(link.c) << " " << Thresh(link.c);
  // Silence from the peer: the timer resends it after about a second (the
  // time-out of about 0.9 s, or the one-second ceiling).
  const auto quiet = std::chrono::steady_clock::now();
  EXPECT_EQ(peer.NextData(1500ms), 1);
  EXPECT_GT(std::chrono::steady_clock::now() - quiet, 500ms);
  EXPECT_LT(std::chrono::steady_clock::now() - quiet, 1400ms);
  EXPECT_TRUE(testsupport::waitUntil([&] { return Cwnd(link.c) == 3072u; }, 1s)) << Cwnd(link.c);
  // Everything acknowledged: the rest flows.
  peer.Ack(link.port, 2, 1);
  link.Queue(5);
  for (int64_t want = 2; want < 7; ++want) {
    int64_t got = peer.NextData(1s);
    while (got >= 0 && got < want) got = peer.NextData(1s);  // resends of earlier ones
    ASSERT_EQ(got, want);
    peer.Ack(link.port, static_cast<uint32_t>(want + 1), static_cast<uint32_t>(want));
  }
}

TEST_P(TransportReliability, SelectiveAcksRepairEveryHoleAndHalveTheWindowOnce) {
  const TimingCase& tc = GetParam();
  ScriptedLink link(tc.timing);
  ASSERT_TRUE(link.Open());
  ScriptedPeer& peer = link.peer;
  link.Queue(30);
  // Two rounds of slow start, each answered after the window is seen to
  // hold: 3 datagrams, then 6 more, then 12 more. The round trip is long,
  // and with it the time-out, so that no timer acts while the selective
  // acks below are looked at (even a timer pass held up by a busy machine).
  uint32_t next = 0;
  for (int round : {3, 6}) {
    for (int i = 0; i < round; ++i) ASSERT_EQ(peer.NextData(1s), next++);
    EXPECT_EQ(peer.NextData(400ms), -1);
    peer.Ack(link.port, next, next - 1);
  }
  for (int i = 0; i < 12; ++i) ASSERT_EQ(peer.NextData(1s), next + i);
  const uint32_t before = Cwnd(link.c);
  EXPECT_EQ(before, 3072u + 9 * 1024u);
  EXPECT_EQ(peer.NextData(50ms), -1);  // the window is full
  // The peer has 10, 12 and 14 of them, and not 9, 11 and 13.
  for (uint32_t got : {10u, 12u, 14u}) peer.Ack(link.port, 9, got);
  // What comes now below 21 is resent (above, new data the freed window
  // lets out).
  std::vector<int64_t> resent;
  for (int64_t seq; (seq = peer.NextData(100ms)) >= 0;)
    if (seq < next + 12) resent.push_back(seq);
  if (tc.selectiveRepairs) {
    EXPECT_EQ(resent, (std::vector<int64_t>{9, 11, 13}));
    EXPECT_EQ(Cwnd(link.c), before / 2);
  } else {
    EXPECT_TRUE(resent.empty()) << resent.size() << " resent, the first " << resent.front();
    EXPECT_EQ(Cwnd(link.c), before);
  }
}

TEST_P(TransportReliability, ReceiverAcknowledgesANewHoleAtOnce) {
  const TimingCase& tc = GetParam();
  CZqNetwork_U net;
  net.SetTiming(tc.timing);
  sockaddr_in any = Loopback(0);
  sockaddr_in local{};
  ASSERT_EQ(net.Init(&any), 1);
  ASSERT_TRUE(net.LocalAddr(&local));
  net.Listen(1);
  const uint16_t port = PortOf(local);
  RawPeer raw;
  const uint32_t id = 0x80001234u;
  const uint32_t theirs = CZqNetwork_U::SwapID(id);
  const std::string connect = Words({id, 0, 0xffffu, 0});
  raw.SendTo(port, connect.data(), connect.size());
  CZqNetwork_U_Socket* s = nullptr;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        uint32_t n = 0;
        CZqNetwork_U_Socket** got = net.Accepts(n);
        if (n > 0) s = got[0];
        return s != nullptr;
      },
      2s));
  auto data = [&](uint32_t seq) {
    std::string d = Words({id, seq, 0x40000000u, 1});
    d.append(1008, 'x');
    raw.SendTo(port, d.data(), d.size());
  };
  // The acks that come within `t` (the window answer to the connect is not
  // one of them).
  auto acks = [&](std::chrono::milliseconds t) {
    std::vector<std::string> out;
    std::string d;
    const auto end = std::chrono::steady_clock::now() + t;
    while (raw.Recv(d, std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    end - std::chrono::steady_clock::now()),
                                1ms))) {
      if (d.size() == 20 && Word(d, 0) == theirs && (Word(d, 8) >> 29) == 3) out.push_back(d);
      if (std::chrono::steady_clock::now() >= end) break;
    }
    return out;
  };
  data(0);
  std::vector<std::string> got = acks(100ms);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Word(got[0], 4), 1u);
  // Datagram 1 is missing: the hole is acknowledged at once, the window
  // told in it counts the datagram in order, and (prompt) not the one
  // held behind the hole.
  data(2);
  got = acks(100ms);
  ASSERT_EQ(got.size(), static_cast<size_t>(tc.acksForNewHole));
  for (const std::string& a : got) {
    EXPECT_EQ(Word(a, 4), 1u);
    EXPECT_EQ(Word(a, 16), 2u);
    EXPECT_EQ(Word(a, 8) & 0x1fffffffu, tc.windowCountsHeldAhead ? 0xffffu - 2048 : 0xffffu - 1024);
  }
  // Further data behind the same hole: one ack each.
  data(3);
  EXPECT_EQ(acks(100ms).size(), 1u);
  // The hole filled: one ack for everything, nothing held behind a hole.
  data(1);
  got = acks(100ms);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Word(got[0], 4), 4u);
  EXPECT_EQ(Word(got[0], 8) & 0x1fffffffu, 0xffffu - 4096);
  net.Close(s);
}

INSTANTIATE_TEST_SUITE_P(Timing, TransportReliability, ::testing::ValuesIn(kTimings),
                         [](const auto& info) { return std::string(info.param.name); });

// A peer that stands still gets the first transmissions and the resends,
// and when it runs again acknowledges them and names each duplicate. The
// sender gives the window's cut back, and learns how late the peer can be
// (its resend floor covers the wait): also when the peer runs again just
// after the latest resend (which then seems answered at once, where the
// first resend waited), and when the peer's reader sends a window datagram
// that overtakes its acks (which then acknowledge nothing new, but still
// name the duplicates). A peer that runs again just after the first resend
// looks like one whose acknowledgements were lost: nothing is learnt of
// its delay, and not checked here.
TEST(TransportLatePeer, DuplicatesAfterAStallGiveTheWindowBackAndRaiseTheFloor) {
  struct Case {
    const char* name;
    int resendsSeen;   // the peer runs again once it got this many resends
    bool windowFirst;  // a window datagram overtakes the acks
    bool floorLearns;
  };
  const Case cases[] = {
      {"just after the first resend", 1, false, false},
      {"just after the second resend", 2, false, true},
      {"a window datagram first", 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedLink link(CZqNetwork_U::TIMING_PROMPT);
    ASSERT_TRUE(link.Open());
    ScriptedPeer& peer = link.peer;
    link.Queue(12);
    // Two rounds of slow start, answered at once; the window lets the last
    // three out.
    uint32_t next = 0;
    for (int round : {3, 6}) {
      for (int i = 0; i < round; ++i) ASSERT_EQ(peer.NextData(1s), next++);
      peer.Ack(link.port, next, next - 1);
    }
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t seq = 9; seq < 12; ++seq) ASSERT_EQ(peer.NextData(1s), seq);
    const uint32_t before = Cwnd(link.c);
    // The peer stands still: the sender resends all three, again and again.
    for (int round = 0; round < c.resendsSeen; ++round)
      for (uint32_t seq = 9; seq < 12; ++seq) ASSERT_EQ(peer.NextData(2s), seq) << "no resend";
    const auto waited =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    if (c.windowFirst) {
      const std::string win = Words({peer.id, 12, 0x80000000u | 0xffffu, 0});
      peer.raw.SendTo(link.port, win.data(), win.size());
    }
    peer.Ack(link.port, 12, 11);                                       // all three arrived
    for (uint32_t dup : {9u, 10u, 11u}) peer.Ack(link.port, 12, dup);  // and again
    EXPECT_TRUE(testsupport::waitUntil([&] { return Cwnd(link.c) >= before; }, 2s))
        << "the window stayed cut at " << Cwnd(link.c) << " of " << before;
    if (c.floorLearns) {
      std::lock_guard<std::mutex> l(link.c->m_UnackLock);
      EXPECT_GE(link.c->m_nNeedlessFloorUs, waited.count())
          << "the floor did not learn how late the peer was";
    }
  }
}

// A peer that has no room is sent, now and then, the last datagram it has,
// which it reports as a duplicate with its window. When that datagram had
// been resent (its first transmission lost), the report proves nothing of
// the resend: the floor learns nothing from it.
TEST(TransportLatePeer, AWindowProbeReportedAsADuplicateTellsNothingOfAResend) {
  ScriptedLink link(CZqNetwork_U::TIMING_PROMPT);
  ASSERT_TRUE(link.Open());
  ScriptedPeer& peer = link.peer;
  link.Queue(3);
  // The third is lost and resent.
  for (int64_t seq = 0; seq < 3; ++seq) ASSERT_EQ(peer.NextData(1s), seq);
  peer.Ack(link.port, 2, 1);
  ASSERT_EQ(peer.NextData(1s), 2) << "no resend";
  // It arrived; the peer has no room now, and more data waits.
  peer.Ack(link.port, 3, 2, 0);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        std::lock_guard<std::mutex> l(link.c->m_Flux.m_Lock);
        return link.c->m_Flux.m_nPeerWnd == 0;
      },
      2s));
  link.Queue(3);
  // The probe, and the peer's answer to it: still no room.
  int64_t probe = -1;
  std::string d;
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (probe < 0 && std::chrono::steady_clock::now() < end)
    if (peer.raw.Recv(d, 100ms) && d.size() == 17 && Word(d, 8) == 0x40000000u) probe = Word(d, 4);
  ASSERT_EQ(probe, 2) << "no probe";
  peer.Ack(link.port, 3, 2, 0);
  // The answer was read (the ack after it, with room, lets the rest out).
  peer.Ack(link.port, 3, 2);
  for (int64_t seq = 3; seq < 6; ++seq) ASSERT_EQ(peer.NextData(1s), seq);
  std::lock_guard<std::mutex> l(link.c->m_UnackLock);
  EXPECT_EQ(link.c->m_nNeedlessFloorUs, 0u) << "the probe's duplicate raised the floor";
}

}  // namespace

// A peer that stands still for longer than a round trip reports the resends
// of one loss episode after the next one began. Each episode proven
// needless gives its own cut of the window back, in whatever order the
// reports come. Reports that may only be the resends arriving count for
// the current episode alone (all of them undo it); an episode too old to
// be remembered changes nothing.
TEST(TransportEpisodes, EachNeedlessEpisodeGivesItsCutBackInAnyOrder) {
  using Episode = CZqNetwork_U_Socket::Episode;
  struct Proof {
    uint32_t episode;
    bool surely;
  };
  struct Case {
    const char* name;
    std::vector<Proof> proofs;
    uint32_t cwnd;  // after the proofs
  };
  // Three episodes: 65535 -> 32767 (two resends), 34723 -> 17361 (nine),
  // 17540 -> 8770 (four, the current one); the window is at 8770. Giving back
  // both later cuts doubles it twice (within rounding).
  const std::vector<Case> cases = {
      {"the current one alone", {{3, true}}, 17540},
      {"the earlier one, then the current one", {{2, true}, {3, true}}, 35081},
      {"the current one, then the earlier one", {{3, true}, {2, true}}, 35081},
      {"the earlier one alone", {{2, true}}, 17540},
      {"the earlier one, each resend only maybe needless",
       {{2, false},
        {2, false},
        {2, false},
        {2, false},
        {2, false},
        {2, false},
        {2, false},
        {2, false},
        {2, false}},
       8770},
      {"the current one, each resend only maybe needless",
       {{3, false}, {3, false}, {3, false}, {3, false}},
       17540},
      {"the earlier one, by some of its resends", {{2, false}, {2, false}, {3, true}}, 17540},
      {"all three", {{1, true}, {2, true}, {3, true}}, 65535},
      {"one proof twice", {{2, true}, {2, true}}, 17540},
      {"an episode no longer kept", {{1 + CZqNetwork_U_Socket::kEpisodeRing, true}}, 8770},
  };
  Pair p;
  ASSERT_TRUE(p.Open());
  CZqNetwork_U_Socket* s = p.c;
  for (const Case& c : cases) {
    std::lock_guard<std::mutex> lock(s->m_UnackLock);
    for (Episode& e : s->m_Episodes) e = {};
    s->m_Episodes[1 % CZqNetwork_U_Socket::kEpisodeRing] = {1, 2, 0, 65535, 32767, 65535, false};
    s->m_Episodes[2 % CZqNetwork_U_Socket::kEpisodeRing] = {2, 9, 0, 34723, 17361, 32767, false};
    s->m_Episodes[3 % CZqNetwork_U_Socket::kEpisodeRing] = {3, 4, 0, 17540, 8770, 17361, false};
    s->m_nEpisode = 3;
    s->m_bRecovering = true;
    {
      std::lock_guard<std::mutex> flux(s->m_Flux.m_Lock);
      s->m_Flux.m_nCwnd = 8770;
      s->m_Flux.m_nSSThresh = 8770;
    }
    for (const Proof& proof : c.proofs) s->EpisodeResendNeedless(proof.episode, proof.surely);
    std::lock_guard<std::mutex> flux(s->m_Flux.m_Lock);
    EXPECT_EQ(s->m_Flux.m_nCwnd, c.cwnd) << c.name;
    EXPECT_GE(s->m_Flux.m_nSSThresh, std::min(c.cwnd, 17361u)) << c.name;
  }
}
