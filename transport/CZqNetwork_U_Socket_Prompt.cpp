// The prompt timing's steps of a connection (CZqNetwork_U.h): round trips
// measured from transmission, a resend deadline per datagram, losses told
// from what the peer acknowledged selectively, and one halving of the
// congestion window per loss episode.
#include <algorithm>
#include <cstring>

#include "transport/CZqNetwork_U.h"
#include "transport/CZqNetwork_U_Socket.h"
#include "transport/SpinWait.h"

namespace {

inline int32_t Diff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

// The resend time-out never goes below this, whatever the round trip: the
// peer's threads may be held up by its scheduler for a few milliseconds,
// and a resend then costs a datagram and a halved window for nothing. Each
// peer's own floor (m_nPeakAckUs, m_nNeedlessFloorUs) rises above it as far
// as its acknowledgements have shown they can be late, up to kMaxFloorUs.
constexpr uint32_t kMinRtoUs = 5000;
constexpr uint32_t kMaxFloorUs = 250000;
// The longest acknowledgement is remembered for one to two buckets.
constexpr uint64_t kPeakBucketUs = 2000000;
// The floor a needless resend raised fades by a thirty-second a second.
constexpr uint64_t kFloorFadeUs = 1000000;
// A datagram goes out again within a second, whatever the estimate.
constexpr uint64_t kMaxTimeoutUs = 1000000;
// Needless resends widen the reorder window up to a round trip.
constexpr uint32_t kMaxReorderQuarters = 4;
constexpr int kMaxResends = 64;

}  // namespace

uint64_t CZqNetwork_U_Socket::TimeoutUs(uint32_t retry) const {
  const uint64_t t = static_cast<uint64_t>(m_nRtoUs) << std::min(retry, 3u);
  return std::min(t, kMaxTimeoutUs);
}

uint32_t CZqNetwork_U_Socket::ReorderWindowUs() const {
  // A path that never reordered loses what a later datagram overtook. One
  // that did gives a hole the longest lateness it has shown (and half as
  // much again, or a quarter of the round trip, for the path's own
  // jitter), and at least a quarter of the round trip for every needless
  // resend the peer reported (up to a whole one); never more than the
  // resend time-out, which covers it.
  if (!m_bReorderSeen) return 0;
  const uint64_t byQuarters = static_cast<uint64_t>(m_nSrttUs / 4) * m_nReorderQuarters;
  const uint64_t bySeen = static_cast<uint64_t>(m_nReorderUs) + std::max(m_nReorderUs / 2, m_nSrttUs / 4);
  return static_cast<uint32_t>(
      std::min<uint64_t>(std::max(byQuarters, bySeen), std::max(m_nSrttUs, m_nRtoUs)));
}

bool CZqNetwork_U_Socket::SentBeforeRack(const CZqNetwork_U_Dg* d) const {
  // Datagrams that left in one batch share a time; their numbers order them.
  if (!m_bRackSet) return false;
  return d->m_nSentUs < m_nRackSentUs || (d->m_nSentUs == m_nRackSentUs && Diff(d->Word(4), m_nRackSeq) < 0);
}

void CZqNetwork_U_Socket::SampleRtt(uint32_t rttUs, uint64_t nowUs) {
  const uint32_t r = std::max(rttUs, 1u);
  m_nMinRttUs = std::min(m_nMinRttUs, r);
  if (m_nNeedlessFloorUs > 0 && nowUs - m_nFloorFadeUs >= kFloorFadeUs) {
    m_nFloorFadeUs = nowUs;
    m_nNeedlessFloorUs -= m_nNeedlessFloorUs / 32;
    if (m_nNeedlessFloorUs < kMinRtoUs) m_nNeedlessFloorUs = 0;
  }
  if (m_nSrttUs == 0) {
    m_nSrttUs = r;
    m_nRttVarUs = r / 2;
  } else {
    const uint32_t dev = r > m_nSrttUs ? r - m_nSrttUs : m_nSrttUs - r;
    m_nRttVarUs = static_cast<uint32_t>((3ull * m_nRttVarUs + dev) / 4);
    m_nSrttUs = static_cast<uint32_t>((7ull * m_nSrttUs + r) / 8);
  }
  UpdateRto();
}

void CZqNetwork_U_Socket::UpdateRto() {
  // A steady path drives the variation towards nothing, and the time-out
  // would then fall to the round trip itself, which any hiccup of the peer
  // or the path exceeds: half a round trip of slack at least. Nor may the
  // timer act on a datagram that the path has only reordered, before the
  // reorder window would.
  uint64_t rto = static_cast<uint64_t>(m_nSrttUs) + std::max<uint64_t>(4ull * m_nRttVarUs, m_nSrttUs / 2);
  if (m_bReorderSeen) {
    const uint64_t bySeen = static_cast<uint64_t>(m_nReorderUs) + std::max(m_nReorderUs / 2, m_nSrttUs / 4);
    rto = std::max(rto, m_nSrttUs + bySeen);
  }
  // The floor: how late the peer's acknowledgements have been again and
  // again in the last seconds, and a quarter more, or what a needless
  // resend showed of the peer's delay.
  const uint32_t peak = LateAckUs();
  m_nFloorUs = std::clamp(std::max(peak + peak / 4, m_nNeedlessFloorUs), kMinRtoUs, kMaxFloorUs);
  m_nRtoUs = static_cast<uint32_t>(std::clamp<uint64_t>(rto, m_nFloorUs, kMaxTimeoutUs));
}

void CZqNetwork_U_Socket::PeakAck(uint32_t ackUs, uint64_t nowUs) {
  if (nowUs - m_nPeakSinceUs >= kPeakBucketUs) {
    const bool recent = nowUs - m_nPeakSinceUs < 2 * kPeakBucketUs;
    m_nPeakAckUs[2] = recent ? m_nPeakAckUs[0] : 0;
    m_nPeakAckUs[3] = recent ? m_nPeakAckUs[1] : 0;
    m_nPeakAckUs[0] = m_nPeakAckUs[1] = 0;
    m_nPeakSinceUs = nowUs;
  }
  // The two longest of the bucket.
  if (ackUs <= m_nPeakAckUs[1]) return;
  if (ackUs > m_nPeakAckUs[0]) {
    m_nPeakAckUs[1] = m_nPeakAckUs[0];
    m_nPeakAckUs[0] = ackUs;
  } else {
    m_nPeakAckUs[1] = ackUs;
  }
  UpdateRto();
}

uint32_t CZqNetwork_U_Socket::LateAckUs() const {
  // The second longest of the last seconds: a peer late once may only have
  // met a hiccup of this host; one late again and again is slow.
  uint32_t first = 0, second = 0;
  for (uint32_t v : m_nPeakAckUs) {
    if (v > first) {
      second = first;
      first = v;
    } else if (v > second) {
      second = v;
    }
  }
  return second;
}

void CZqNetwork_U_Socket::ResendNeedless(uint64_t firstUs, uint64_t resentUs, uint64_t nowUs) {
  // A resend is needless when an acknowledgement was lost, or when the
  // peer was only late. The first resend's round trip tells which: a peer
  // that stood still got it late too, and reports it only when it runs
  // again, where a running peer answers it at once. (A later resend, after
  // a doubled time-out, may go out just before the peer runs again, and
  // then seems answered at once.) A late peer's acknowledgement took up to
  // the time since the first transmission, and the floor must cover that
  // much and half as much again.
  // (A lost acknowledgement tells nothing of the peer: were the floor
  // raised by the time-out it already had, every lost acknowledgement
  // would raise it further.)
  if (nowUs <= firstUs || nowUs < resentUs) return;
  const uint64_t resendRtt = nowUs - resentUs;
  const uint64_t usual = std::max<uint64_t>(2ull * m_nSrttUs, m_nSrttUs + 4ull * m_nRttVarUs) + 1000;
  if (resendRtt <= usual) return;
  const uint64_t late = nowUs - firstUs;
  const uint64_t floor = std::min<uint64_t>(late + late / 2, kMaxFloorUs);
  if (floor > m_nNeedlessFloorUs) m_nNeedlessFloorUs = static_cast<uint32_t>(floor);
  m_nFloorFadeUs = nowUs;
  UpdateRto();
}

void CZqNetwork_U_Socket::Transmitted(uint64_t nowUs) {
  m_nDataSentUs.store(nowUs, std::memory_order_relaxed);
  const uint64_t due = nowUs + TimeoutUs(0);
  if (due < m_nNextDueUs.load(std::memory_order_relaxed)) {
    m_nNextDueUs.store(due, std::memory_order_relaxed);
    if (m_pNet->Prompt()) m_pNet->TimerDue(due);
  }
}

uint64_t CZqNetwork_U_Socket::TimerDueUs() const {
  const uint64_t due = m_nNextDueUs.load(std::memory_order_relaxed);
  return m_nProbeAtUs != 0 ? std::min(due, m_nProbeAtUs) : due;
}

void CZqNetwork_U_Socket::RepairLosses(uint64_t nowUs, bool dupThird) {
  CZqNetwork_U_Dg* lost[kMaxResends];
  int n = 0;
  bool again = false;  // a resend timed out: the path is worse than a loss
  const uint32_t reorder = ReorderWindowUs();
  uint64_t next = UINT64_MAX;
  CZqNetwork_U_Dg* first = m_Unacked.First();
  for (CZqNetwork_U_Dg* d = first; d != nullptr; d = d->Next()) {
    bool isLost = false;
    if (SentBeforeRack(d)) {
      // Sent before a datagram that has arrived: lost once the reordering
      // the path has shown is allowed for.
      const uint64_t by = d->m_nSentUs + m_nRackRttUs + reorder;
      if (nowUs >= by)
        isLost = true;
      else
        next = std::min(next, by);
    }
    // The third duplicate: the first one is lost (a resend of it is left to
    // the rules above: the duplicates may well be older than the resend).
    if (!isLost && d == first && dupThird && d->m_nRetry == 0 && nowUs - d->m_nSentUs >= reorder)
      isLost = true;
    const uint64_t due = d->m_nSentUs + TimeoutUs(d->m_nRetry);
    if (!isLost && nowUs >= due) {
      isLost = true;
      if (d->m_nRetry > 0) again = true;
    }
    if (!isLost) {
      next = std::min(next, due);
      continue;
    }
    if (n == kMaxResends) {
      next = nowUs;  // the rest at the next pass
      break;
    }
    if (d->m_nFirstResentUs == 0) d->m_nFirstResentUs = nowUs;
    ++d->m_nRetry;
    d->m_nSentUs = nowUs;
    d->m_dTimer = 0.0;
    lost[n++] = d;
    next = std::min(next, nowUs + TimeoutUs(d->m_nRetry));
  }
  m_nNextDueUs.store(next, std::memory_order_relaxed);
  m_pNet->TimerDue(next);
  if (n == 0) return;
  {
    std::lock_guard<std::mutex> flux(m_Flux.m_Lock);
    if (!m_bRecovering) {
      // What the path once reordered is allowed for less and less.
      if (nowUs - m_nReorderDecayUs >= 1000000) {
        m_nReorderDecayUs = nowUs;
        m_nReorderUs -= m_nReorderUs / 8;
      }
      // One reduction per loss episode: the episode's other holes were lost
      // to the same cause. What it was is kept, in case the peer reports
      // every resend of the episode as needless.
      if (++m_nEpisode == 0) m_nEpisode = 1;
      const uint32_t half = std::max(m_Flux.m_nCwnd / 2, CZqNetwork_U_Flux::kMinCwnd);
      Episode& fresh = m_Episodes[m_nEpisode % kEpisodeRing];
      fresh = {};
      fresh.id = m_nEpisode;
      fresh.cwndBefore = m_Flux.m_nCwnd;
      fresh.cwndAfter = half;
      fresh.ssthreshBefore = m_Flux.m_nSSThresh;
      m_Flux.m_nCwnd = half;
      m_Flux.m_nSSThresh = half;
      m_bRecovering = true;
      m_nRecoverSeq = m_nSeqSend.load(std::memory_order_acquire);
    }
    Episode& e = m_Episodes[m_nEpisode % kEpisodeRing];
    if (again) {
      m_Flux.m_nCwnd = CZqNetwork_U_Flux::kMinCwnd;
      e.cwndAfter = CZqNetwork_U_Flux::kMinCwnd;
    }
    e.resends += static_cast<uint32_t>(n);
  }
  for (int i = 0; i < n; ++i) {
    // One entry per datagram, for its latest resend's episode: a report of
    // a duplicate may be of any of its resends, and the first one's round
    // trip tells whether the peer was late.
    const CZqNetwork_U_Dg* d = lost[i];
    ForgetResent(d->Word(4));
    m_Resent[m_nResentNext] = {d->Word(4), m_nEpisode, true, d->m_nFirstUs, d->m_nFirstResentUs};
    m_nResentNext = (m_nResentNext + 1) % kResentRing;
  }
  net::UdpSocket::SendItem items[kMaxResends];
  const sockaddr_in to = RemoteAddr();
  for (int i = 0; i < n; ++i) {
    lost[i]->SetWord(0, m_nID);
    items[i] = {lost[i]->m_Buf, lost[i]->m_nLen, &to};
  }
  m_pNet->SendBatch(items, n);
}

void CZqNetwork_U_Socket::EpisodeResendNeedless(uint32_t id, bool surely) {
  Episode* e = FindEpisode(id);
  if (e == nullptr || e->undone) return;
  // A report that does not prove the peer got the datagram twice may be the
  // arrival of the resend itself, filling a hole; only the current episode
  // is judged by the count of those. An earlier one, whose resends were
  // answered while the window was cut again, is undone only on proof.
  if (id != m_nEpisode && !surely) return;
  if (++e->needless != e->resends && !surely) return;
  e->undone = true;
  std::lock_guard<std::mutex> flux(m_Flux.m_Lock);
  if (id == m_nEpisode) {
    m_Flux.m_nCwnd = std::max(m_Flux.m_nCwnd, e->cwndBefore);
    m_Flux.m_nSSThresh = std::max(m_Flux.m_nSSThresh, e->ssthreshBefore);
    m_bRecovering = false;
    return;
  }
  // An earlier episode: the window has been cut again since, by episodes
  // that may still prove needless themselves. This one's cut is given back
  // in proportion, to the window and to what the later episodes would
  // restore.
  const uint64_t before = e->cwndBefore, after = std::max(e->cwndAfter, 1u);
  const auto scale = [&](uint32_t v) {
    return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(v, v * before / after), kWindowLimit));
  };
  m_Flux.m_nCwnd = std::max(m_Flux.m_nCwnd, scale(m_Flux.m_nCwnd));
  m_Flux.m_nSSThresh = std::max(m_Flux.m_nSSThresh, scale(m_Flux.m_nSSThresh));
  for (Episode& later : m_Episodes) {
    if (later.id == 0 || static_cast<int32_t>(later.id - id) <= 0) continue;
    later.cwndBefore = scale(later.cwndBefore);
    later.cwndAfter = scale(later.cwndAfter);
    later.ssthreshBefore = scale(later.ssthreshBefore);
  }
}

void CZqNetwork_U_Socket::ResendReported(uint32_t a, uint32_t sel, uint64_t nowUs) {
  // An acknowledgement names a datagram before its cumulative one: the one
  // that arrived last, or a duplicate the peer got. When this side resent
  // it, holes wait longer from now on, and when every resend of the last
  // episode was so named, its reduction is undone. The resend was surely
  // needless when an earlier acknowledgement of the peer covered the
  // datagram already (the peer got it twice): then its episode's reduction
  // is undone at once, and the time-out is kept above what the peer's delay
  // proved to be. Acks leave the peer in order, from its receive thread;
  // its window datagrams may overtake them and are no proof of order.
  const bool twice = Diff(sel, m_nAckedInAcks) < 0;
  if (Diff(a, m_nAckedInAcks) > 0) m_nAckedInAcks = a;
  if (Diff(sel, a) >= 0) return;
  for (Resent& r : m_Resent) {
    if (!r.valid || r.seq != sel) continue;
    r.valid = false;
    m_bReorderSeen = true;
    m_nReorderQuarters = std::min(m_nReorderQuarters + 1, kMaxReorderQuarters);
    if (twice) ResendNeedless(r.firstUs, r.resentUs, nowUs);
    EpisodeResendNeedless(r.episode, twice);
    break;
  }
}

void CZqNetwork_U_Socket::OnAckPrompt(const CZqNetwork_U_Dg* dg, bool notify) {
  const uint32_t a = dg->Word(4);
  const uint32_t L = m_nLastAck;
  const uint32_t N = m_nSeqSend.load(std::memory_order_acquire);
  if (Diff(a, N) > 0) return;
  const bool isAck = dg->Type() == CZqNetwork_U_Dg::TYPE_ACK && dg->m_nLen >= CZqNetwork_U_Dg::kAckLen;
  const uint32_t sel = isAck ? dg->Word(16) : 0;
  const bool stale = Diff(a, L) < 0;
  if (stale || (a == L && a == N)) {
    // Nothing this side does not know yet is acknowledged: an ack that the
    // peer's window datagram overtook (its reader tells of room it made
    // while the receive thread's acks were still on their way), or one with
    // nothing outstanding. It may still name a duplicate the peer got.
    if (isAck) {
      std::lock_guard<std::mutex> lock(m_UnackLock);
      ResendReported(a, sel, wirelay::NowUs());
    }
    // Nothing outstanding: only the window is news (the answer to a probe).
    if (isAck && !stale) {
      m_Flux.Drain(0, dg->Window());
      if (notify) NotifyOS();
    }
    return;
  }
  const uint64_t now = wirelay::NowUs();
  uint32_t ackedBytes = 0;
  uint32_t grown = 0;
  CZqKernel_List<CZqNetwork_U_Dg> freed;  // freed after the lock
  {
    std::lock_guard<std::mutex> lock(m_UnackLock);
    bool dupThird = false;
    if (isAck && a == L) {
      dupThird = ++m_nDupAck == 3;
    } else if (a != L) {
      m_nLastAck = a;
      m_nDupAck = 0;
    }
    if (m_bRecovering && Diff(a, m_nRecoverSeq) >= 0) m_bRecovering = false;
    if (isAck) ResendReported(a, sel, now);
    // The earliest first transmission acknowledged: its round trip is the
    // longest this ack tells of, and the time-out must cover it.
    uint64_t oldestFirst = UINT64_MAX;
    const CZqNetwork_U_Dg* newest = nullptr;  // the latest transmission that surely arrived
    CZqNetwork_U_Dg* d = m_Unacked.First();
    while (d != nullptr) {
      CZqNetwork_U_Dg* next = d->Next();
      const uint32_t sq = d->Word(4);
      const bool cumulative = Diff(sq, a) < 0;
      if (cumulative) {
        // acknowledged in order
      } else if (isAck && sq == sel) {
        next = nullptr;  // the walk ends at the selectively acknowledged one
      } else if (!isAck || Diff(sq, sel) > 0) {
        break;
      } else {
        d = next;
        continue;
      }
      ackedBytes += d->m_nLen;
      // The window grows with what arrives in order, and not while the
      // holes of an episode are being repaired.
      if (cumulative && !m_bRecovering) ++grown;
      bool arrived = d->m_nRetry == 0;
      if (arrived) {
        // Sent before a datagram that arrived earlier, and arrived only now
        // (it is the one the ack names; one merely covered by the ack may
        // have arrived long ago, its own ack lost): the path reorders, and
        // this one came so much later than its successor's round trip.
        if (isAck && sq == sel && SentBeforeRack(d)) {
          m_bReorderSeen = true;
          const uint64_t late = now - d->m_nSentUs;
          if (late > m_nRackRttUs && late - m_nRackRttUs > m_nReorderUs) {
            m_nReorderUs = static_cast<uint32_t>(std::min<uint64_t>(late - m_nRackRttUs, kMaxTimeoutUs));
            UpdateRto();
          }
        }
        oldestFirst = std::min(oldestFirst, d->m_nSentUs);
      } else {
        // A resend acknowledged sooner than any round trip was the first
        // transmission's acknowledgement, and tells nothing of its own.
        arrived = m_nMinRttUs != UINT32_MAX && now - d->m_nSentUs >= m_nMinRttUs;
      }
      if (arrived && (newest == nullptr || d->m_nSentUs > newest->m_nSentUs ||
                      (d->m_nSentUs == newest->m_nSentUs && Diff(sq, newest->Word(4)) > 0)))
        newest = d;
      freed.PushBack(d);  // unlinks it from the unacknowledged list
      d = next;
    }
    if (oldestFirst != UINT64_MAX)
      SampleRtt(static_cast<uint32_t>(std::min<uint64_t>(now - oldestFirst, UINT32_MAX)), now);
    if (newest != nullptr && !SentBeforeRack(newest)) {
      m_nRackSentUs = newest->m_nSentUs;
      m_nRackSeq = newest->Word(4);
      m_bRackSet = true;
      m_nRackRttUs = static_cast<uint32_t>(std::min<uint64_t>(now - newest->m_nSentUs, UINT32_MAX));
      // How long the peer took to acknowledge the latest datagram it
      // surely had: unlike the round-trip sample above, a lost
      // acknowledgement does not make it longer.
      if (newest->m_nRetry == 0) PeakAck(m_nRackRttUs, now);
    }
    // No peer advertises more than the window limit: a larger congestion
    // window only makes the halving after a loss mean nothing.
    if (grown > 0) m_Flux.Grow(grown, kWindowLimit);
    RepairLosses(now, dupThird);
  }
  while (CZqNetwork_U_Dg* f = freed.First()) {
    freed.Remove(f);
    delete f;
  }
  m_Flux.Drain(ackedBytes, dg->Window());
  if (notify) NotifyOS();
}

void CZqNetwork_U_Socket::OnTimerPrompt() {
  const uint64_t now = wirelay::NowUs();
  if (now >= m_nNextDueUs.load(std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> lock(m_UnackLock);
    RepairLosses(now, false);
  }
  ProbeWindow(now);
}

void CZqNetwork_U_Socket::ProbeWindow(uint64_t nowUs) {
  // The peer said it had no room, and the datagram that says it has room
  // again may be lost: with nothing in flight no ack would bring the news
  // before the next keep-alive. So, while data waits, a datagram the peer
  // already has goes out now and then (after a time-out, doubling up to a
  // second); the peer answers a duplicate at once, with its window.
  bool blocked;
  uint32_t timeout;
  uint32_t delivered;  // a sequence number the peer has had (or wraps to one before the first)
  {
    std::lock_guard<std::mutex> flux(m_Flux.m_Lock);
    blocked = m_Flux.m_nPeerWnd < kStallWindow && m_Flux.m_nInFlight == 0;
  }
  if (blocked) {
    std::lock_guard<std::mutex> queue(m_SendLock);
    blocked = m_SendQueue.First() != nullptr;
  }
  if (!blocked) {
    m_nProbeAtUs = 0;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_UnackLock);
    timeout = static_cast<uint32_t>(TimeoutUs(m_nProbes));
    delivered = m_nLastAck - 1;
    // The peer reports the probe as a duplicate: that proves nothing of a
    // resend of the same datagram.
    ForgetResent(delivered);
  }
  if (m_nProbeAtUs == 0) {
    m_nProbes = 0;
    m_nProbeAtUs = nowUs + timeout;
    return;
  }
  if (nowUs < m_nProbeAtUs) return;
  m_nProbes = std::min(m_nProbes + 1, 3u);
  m_nProbeAtUs = nowUs + timeout * 2;
  char probe[CZqNetwork_U_Dg::kHeaderLen + 1] = {};
  const uint32_t words[4] = {m_nID, delivered, CZqNetwork_U_Dg::kDataWord, 0};
  std::memcpy(probe, words, sizeof words);
  m_pNet->SendRaw(probe, sizeof probe, RemoteAddr());
}
