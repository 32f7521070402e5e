#include "kernel/CZqKernel_Timer.h"

#include <algorithm>

#include "sys/Tick.h"

CZqKernel_Timer::CZqKernel_Timer(CZqKernel_Clock* clock)
    : m_pClock(clock ? clock : &CZqKernel_Clock::System()), m_dFrequency(1e9) {}

double CZqKernel_Timer::Now() const { return m_pClock->Now(); }

void CZqKernel_Timer::SleepTo(double t) const {
  for (;;) {
    double now = m_pClock->Now();
    if (now >= t) return;
    // Whole milliseconds, at least one, then look at the clock again: the
    // loop never returns before t.
    double ms = std::min((t - now) * 1000.0, 4294967295.0);
    m_pClock->SleepMs(std::max<uint32_t>(1, static_cast<uint32_t>(ms)));
  }
}

uint32_t CZqKernel_Timer::TickCount32() { return sys::TickCount32(); }
