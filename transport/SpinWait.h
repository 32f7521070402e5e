// A short busy wait for a condition that usually turns true within
// microseconds, used before a thread goes to sleep on a busy connection: a
// sleeping thread costs its waker a system call and a cross-processor
// wake-up. It is worth it only while work keeps coming: a thread that spins
// after every lone datagram (a keep-alive, one subscriber's ack) burns a
// processor for nothing, so the spin is taken only while work keeps coming
// and spinning keeps finding it (SpinGate).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace wirelay {

// Microseconds the endpoint's own threads (receive, send) watch for work
// before they sleep: two threads per endpoint, whatever its connections.
constexpr int kSpinMicros = 100;
// Microseconds a waiting Recv watches for data: one per receiving thread
// of the program, so shorter.
constexpr int kRecvSpinMicros = 50;

// Microseconds of the monotonic clock.
inline uint64_t NowUs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// A round of the spin that takes longer than this, and four times its
// quickest round, means the thread was descheduled while it spun: the
// machine is busy, and the thread that would bring the work may well be
// waiting for this very processor.
constexpr int kPreemptedMicros = 20;

// Watches `ready` for up to `micros`, and gives up at once when it finds
// that it was descheduled while it watched: the machine is busy, and the
// processor is better left to others (perhaps to the very thread that
// brings the work) while this one sleeps in the system, from which its
// waker wakes it at once. (A yield instead would leave it runnable behind
// the other programs' threads for their whole time slices, milliseconds
// on a loaded machine.)
template <typename Ready>
bool SpinUntil(Ready ready, int micros = kSpinMicros) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto end = start + std::chrono::microseconds(micros);
  auto last = start;
  // The quickest round so far: a check that is itself a system call (the
  // receive thread's) makes every round slow, and only a round much slower
  // than the others tells of a stop.
  auto quickest = Clock::duration::max();
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    const auto now = Clock::now();
    const auto round = now - last;
    if (now >= end) return ready();
    if (quickest != Clock::duration::max() && round >= std::chrono::microseconds(kPreemptedMicros) &&
        round >= 4 * quickest)
      return ready();
    quickest = std::min(quickest, round);
    last = now;
  }
}

// Work that comes again within this many microseconds keeps a thread
// spinning: a wake-up from sleep itself costs tens of microseconds, so a
// stream that has once fallen behind its spin must still count as one.
constexpr uint64_t kStreamingGapMicros = 1000;

// Decides whether a thread spins before it sleeps: only while work keeps
// arriving, one piece within kStreamingGapMicros of the one before, and
// while spinning pays. A spin that ran out without work (the burst was
// over: a relay's subscribers acknowledge a record within a millisecond,
// then are silent until the next one) makes the gate refuse the next 1, 2,
// 4 ... kMaxSkips spins it would have allowed; a spin that finds work
// ends that. One per thread (not shared).
class SpinGate {
 public:
  static constexpr uint32_t kMaxSkips = 16;

  // Work arrived now; true when the thread should spin for more: it came
  // soon enough after the previous work, and no recent spin was in vain.
  bool Arrived() {
    const uint64_t now = NowUs();
    const bool streaming = now - m_last <= kStreamingGapMicros;
    m_last = now;
    if (!streaming) return false;
    if (m_nSkips > 0) {
      --m_nSkips;
      return false;
    }
    return true;
  }
  // How the spin that Arrived allowed ended: with work or without.
  void Spun(bool paid) {
    if (paid) {
      m_nBackoff = 0;
      m_nSkips = 0;
      return;
    }
    m_nBackoff = m_nBackoff == 0 ? 1 : std::min(2 * m_nBackoff, kMaxSkips);
    m_nSkips = m_nBackoff;
  }

 private:
  uint64_t m_last = 0;
  uint32_t m_nBackoff = 0;  // spins refused after the last spin in vain
  uint32_t m_nSkips = 0;    // spins still to refuse
};

}  // namespace wirelay
