// A short busy wait for a condition that usually turns true within
// microseconds, used before a thread goes to sleep on a busy connection: a
// sleeping thread costs its waker a system call and a cross-processor wake-up.
#pragma once

#include <chrono>

namespace wirelay {

// Microseconds the endpoint's own threads (receive, send) watch for work
// before they sleep: two threads per endpoint, whatever its connections.
constexpr int kSpinMicros = 100;
// Microseconds a waiting Recv watches for data: one per receiving thread
// of the program, so shorter.
constexpr int kRecvSpinMicros = 50;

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

}  // namespace wirelay
