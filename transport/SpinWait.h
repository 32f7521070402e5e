// A short busy wait for a condition that usually turns true within
// microseconds, used before a thread goes to sleep on a busy connection: a
// sleeping thread costs its waker a system call and a cross-processor
// wake-up. It is worth it only while work keeps coming: a thread that spins
// after every lone datagram (a keep-alive, one subscriber's ack) burns a
// processor for nothing, so the spin is taken only while work keeps coming
// (SpinGate).
#pragma once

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

template <typename Ready>
bool SpinUntil(Ready ready, int micros = kSpinMicros) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= end) return ready();
  }
}

// Work that comes again within this many microseconds keeps a thread
// spinning: a wake-up from sleep itself costs tens of microseconds, so a
// stream that has once fallen behind its spin must still count as one.
constexpr uint64_t kStreamingGapMicros = 1000;

// Decides whether a thread spins before it sleeps: only while work keeps
// arriving, one piece within kStreamingGapMicros of the one before. One per
// thread (not shared).
class SpinGate {
 public:
  // Work arrived now; true when it came soon enough after the previous
  // work that more is likely to come within a spin.
  bool Arrived() {
    const uint64_t now = NowUs();
    const bool streaming = now - m_last <= kStreamingGapMicros;
    m_last = now;
    return streaming;
  }

 private:
  uint64_t m_last = 0;
};

}  // namespace wirelay
