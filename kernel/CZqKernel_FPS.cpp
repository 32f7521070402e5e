#include "kernel/CZqKernel_FPS.h"

#include <algorithm>

namespace {

uint32_t toU32(double v) { return v <= 0.0 ? 0 : static_cast<uint32_t>(std::min(v, 4294967295.0)); }

}  // namespace

CZqKernel_FPS::CZqKernel_FPS(CZqKernel_Clock* clock) : m_pClock(clock ? clock : &CZqKernel_Clock::System()) {}

void CZqKernel_FPS::SetFPS(uint32_t n) {
  m_dPeriod = 1000.0 / std::max<uint32_t>(n, 1);
  m_dPrevMs = 0.0;
  m_dAccum = 0.0;
  m_nCount = 0;
  m_nFPS = 0;
}

uint32_t CZqKernel_FPS::Process() {
  double elapsed = m_pClock->Now() * 1000.0 - m_dPrevMs;
  if (m_dPeriod > elapsed) {
    m_pClock->SleepMs(toU32(m_dPeriod - elapsed));
    elapsed = m_dPeriod;
  }
  ++m_nCount;
  m_dAccum += elapsed;
  if (m_dAccum >= 1000.0) {
    m_nFPS = m_nCount;
    m_nCount = 0;
    m_dAccum = 0.0;
  }
  m_dPrevMs = m_pClock->Now() * 1000.0;
  return toU32(elapsed);
}
