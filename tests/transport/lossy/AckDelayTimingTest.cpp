// The resend timer against a peer that is late but loses nothing, and
// against loss: a paced stream (a 3,000-byte record every few ms, three
// datagrams each) goes through the test's relay, which can stall the
// receiving side now and then (a busy host whose threads stand still for
// 20 ms: what it gets waits, and so do its acknowledgements), drop the
// first transmission of chosen datagrams, and lose acknowledgements.
// - A late peer gets no resend once its first stall has shown how late it
//   can be, and the congestion window does not stay halved by the resends
//   of that first stall.
// - A lost datagram is still repaired within about a round trip (the next
//   datagram's acknowledgement reveals it), with or without a late peer.
// - Lost acknowledgements (which make resends needless too) leave a prompt
//   peer's floor low.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "UdpRelay.h"
#include "WirelayPair.h"

namespace lossy {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecordBytes = 3000;
constexpr int kDatagramsPerRecord = 3;
constexpr auto kStreamTime = std::chrono::seconds(3);
// The relay's stalls towards the receiver.
constexpr int kStallEveryMs = 250;
constexpr int kStallMs = 20;
// After this, the sender has seen its peer's first stall (the stalls are
// timed from the stream's start), and the acknowledgements that came after
// it, which a loaded machine may hold up for a few tens of milliseconds.
constexpr auto kLearnt = std::chrono::milliseconds(kStallEveryMs + 4 * kStallMs);

struct Case {
  const char* name;
  bool stalls;         // the receiver stalls now and then
  int loseEvery;       // the second datagram of every n-th record is lost once (0: none)
  int ackLossPercent;  // of the receiver's acknowledgements
  int gapMs;           // between records
  int Records() const { return static_cast<int>(std::chrono::milliseconds(kStreamTime).count() / gapMs); }
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct Outcome {
  std::vector<double> delayMs;  // per record, send to arrival
  bool intact = true;
  std::string fault;
  uint64_t resends = 0;      // data datagrams the relay saw again
  uint64_t lateResends = 0;  // of those, after kLearnt
  uint32_t lowestCwndAfterLearnt = UINT32_MAX;
  uint32_t finalCwnd = 0;
  uint32_t floorUs = 0;
};

void Stamp(std::vector<char>& rec, uint32_t index, Clock::time_point at) {
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  std::memcpy(rec.data(), &index, 4);
  std::memcpy(rec.data() + 4, &ns, 8);
  for (int i = 12; i < kRecordBytes; ++i) rec[i] = static_cast<char>((index * 131 + i) & 0xff);
}

Outcome RunStream(const Case& c) {
  Outcome out;
  std::string why;
  WirelayPair pair;
  pair.setTimings(CZqNetwork_U::TIMING_PROMPT, CZqNetwork_U::TIMING_PROMPT);
  if (!pair.start(why)) {
    out.intact = false;
    out.fault = why;
    return out;
  }
  // The relay's hook counts into these (they outlive the relay and its thread).
  std::mutex lock;
  std::map<uint32_t, int> seen;  // data sequence -> times forwarded
  std::atomic<bool> learning{true};
  uint64_t resends = 0, lateResends = 0;
  UdpRelay relay(pair.serverPort(), 11);
  if (c.stalls) {
    Impairment stall;
    stall.stallEveryMs = kStallEveryMs;
    stall.stallMs = kStallMs;
    relay.setImpairment(Direction::ToServer, stall);
  }
  if (c.ackLossPercent > 0) {
    Impairment lossy;
    lossy.lossPercent = c.ackLossPercent;
    relay.setImpairment(Direction::ToClient, lossy);
  }
  const int records = c.Records();
  relay.setHook([&](Direction d, const UdpRelay::Datagram& dg) {
    WireHeader h;
    if (d != Direction::ToServer || !readHeader(dg, h) || h.type() != 2 || dg.size() < 100) return false;
    std::lock_guard<std::mutex> g(lock);
    const int times = seen[h.seq]++;
    if (times > 0) {
      ++resends;
      if (!learning) ++lateResends;
    }
    // Lost once: the first transmission of the record's second datagram.
    const uint32_t record = h.seq / kDatagramsPerRecord;
    return c.loseEvery > 0 && times == 0 && h.seq % kDatagramsPerRecord == 1 && record % c.loseEvery == 0;
  });
  if (!pair.connect(relay.port(), std::chrono::seconds(20), why)) {
    out.intact = false;
    out.fault = why;
    return out;
  }
  CZqNetwork_U_Socket* tx = pair.client();
  CZqNetwork_U_Socket* rx = pair.server();

  std::thread reader([&] {
    CZqNetwork_U_Stuff batch;
    std::vector<char> cur;
    uint32_t next = 0;
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (next < static_cast<uint32_t>(records) && Clock::now() < giveUp) {
      if (rx->Recv(&batch, std::chrono::milliseconds(100)) == 0) break;
      uint32_t n = 0;
      CZqNetwork_U_Dg** dgs = batch.Dgs(n);
      const auto now = Clock::now();
      for (uint32_t i = 0; i < n; ++i) {
        cur.insert(cur.end(), dgs[i]->Payload(), dgs[i]->Payload() + dgs[i]->PayloadLen());
        if (dgs[i]->Last() == 0) continue;
        std::vector<char> want(kRecordBytes);
        int64_t ns = 0;
        uint32_t index = UINT32_MAX;
        if (cur.size() == want.size()) {
          std::memcpy(&index, cur.data(), 4);
          std::memcpy(&ns, cur.data() + 4, 8);
          Stamp(want, index, Clock::time_point(std::chrono::nanoseconds(ns)));
        }
        if (index != next || cur != want) {
          out.intact = false;
          out.fault = "record " + std::to_string(next) + " arrived damaged or out of order";
          return;
        }
        out.delayMs.push_back(
            std::chrono::duration<double, std::milli>(now - Clock::time_point(std::chrono::nanoseconds(ns)))
                .count());
        cur.clear();
        ++next;
      }
    }
    if (next < static_cast<uint32_t>(records) && out.fault.empty()) {
      out.intact = false;
      out.fault = "only " + std::to_string(next) + " records arrived";
    }
  });

  relay.restartStalls();
  const auto start = Clock::now();
  std::vector<char> rec(kRecordBytes);
  for (int i = 0; i < records; ++i) {
    const auto at = start + std::chrono::milliseconds(c.gapMs) * i;
    std::this_thread::sleep_until(at);
    const bool learnt = Clock::now() - start >= kLearnt;
    learning = !learnt;
    Stamp(rec, static_cast<uint32_t>(i), Clock::now());
    tx->Send(rec.data(), kRecordBytes, 0);
    if (learnt) {
      std::lock_guard<std::mutex> g(tx->m_Flux.m_Lock);
      out.lowestCwndAfterLearnt = std::min(out.lowestCwndAfterLearnt, tx->m_Flux.m_nCwnd);
    }
  }
  reader.join();
  {
    std::lock_guard<std::mutex> g(tx->m_Flux.m_Lock);
    out.finalCwnd = tx->m_Flux.m_nCwnd;
  }
  {
    std::lock_guard<std::mutex> g(tx->m_UnackLock);
    out.floorUs = tx->m_nFloorUs;
  }
  relay.setHook(nullptr);
  std::lock_guard<std::mutex> g(lock);
  out.resends = resends;
  out.lateResends = lateResends;
  return out;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

class AckDelayTiming : public ::testing::TestWithParam<Case> {};

TEST_P(AckDelayTiming, LatePeersGetNoResendAndLossesAreRepairedPromptly) {
  const char* timing = std::getenv("TANDORA_WIRELAY_TIMING");
  if (timing != nullptr && std::strcmp(timing, "plain") == 0) GTEST_SKIP() << "about the prompt timing";
  const Case& c = GetParam();
  const Outcome o = RunStream(c);
  ASSERT_TRUE(o.intact) << o.fault;
  const int records = c.Records();
  ASSERT_EQ(o.delayMs.size(), static_cast<size_t>(records));

  // Records with a lost datagram, and the rest.
  std::vector<double> lossy, clean;
  for (int i = 0; i < records; ++i)
    (c.loseEvery > 0 && i % c.loseEvery == 0 ? lossy : clean).push_back(o.delayMs[i]);
  std::printf(
      "%s: %llu resends (%llu after the first stall), floor %.1f ms, cwnd %u (lowest %u), "
      "delay p50 %.2f ms, with a loss p50 %.2f ms\n",
      c.name, static_cast<unsigned long long>(o.resends), static_cast<unsigned long long>(o.lateResends),
      o.floorUs / 1000.0, o.finalCwnd, o.lowestCwndAfterLearnt, Median(clean), Median(lossy));

  if (c.stalls) {
    // The stalls showed how late the peer is: the floor covers them.
    EXPECT_GE(o.floorUs, static_cast<uint32_t>(kStallMs * 1000))
        << "the floor did not learn the peer's delay";
  } else {
    // A prompt peer keeps a low floor, also when its acknowledgements are
    // lost now and then (each makes a resend needless, and says nothing of
    // the peer's delay); the cap is 250 ms.
    EXPECT_LT(o.floorUs, 50000u) << "the floor rose without a late peer";
  }
  if (c.loseEvery == 0 && c.ackLossPercent == 0) {
    // Nothing was lost: after the first stall, nothing is sent twice (a
    // few records' worth allowed for the loaded machine's own hiccups; a
    // 5 ms floor resends 15 or so in every stall), and the window is whole
    // again.
    EXPECT_LE(o.lateResends, static_cast<uint64_t>(3 * kDatagramsPerRecord));
    EXPECT_EQ(o.finalCwnd, CZqNetwork_U_Socket::kWindowLimit);
    EXPECT_GE(o.lowestCwndAfterLearnt, CZqNetwork_U_Socket::kWindowLimit / 2);
  } else if (c.loseEvery > 0) {
    // Every loss was repaired (the hook dropped each once, so it was sent
    // again), and within about a round trip: well before the time-out, whose
    // floor is 5 ms at least and more with a late peer.
    const uint64_t lost = (records + c.loseEvery - 1) / c.loseEvery;
    EXPECT_GE(o.resends, lost);
    EXPECT_LT(Median(lossy), 4.0) << "a lost datagram waited for its time-out";
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, AckDelayTiming,
                         ::testing::Values(Case{"LatePeerNothingLost", true, 0, 0, 4},
                                           Case{"LatePeerSomeLost", true, 25, 0, 4},
                                           Case{"PromptPeerSomeLost", false, 25, 0, 4},
                                           Case{"PromptPeerAcksLost", false, 0, 5, 12}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace lossy
