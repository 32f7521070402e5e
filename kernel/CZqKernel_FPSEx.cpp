#include "kernel/CZqKernel_FPSEx.h"

CZqKernel_FPSEx::CZqKernel_FPSEx(CZqKernel_Clock* clock) : m_timer(clock), m_dPrev(m_timer.Now()) {}

void CZqKernel_FPSEx::SetDelay(double seconds) {
  m_dDelay = seconds;
  m_dPrev = m_timer.Now();
  m_dAccum = 0.0;
  m_nCount = 0;
  m_nFPS = 0;
}

double CZqKernel_FPSEx::Delay() {
  m_timer.SleepTo(m_dPrev + m_dDelay);
  double now = m_timer.Now();
  double elapsed = now - m_dPrev;
  m_dAccum += elapsed;
  if (m_dAccum >= 1.0) {
    m_nFPS = m_nCount;
    m_dAccum -= 1.0;
    m_nCount = 0;
  }
  ++m_nCount;
  // The next period starts from the actual wake-up: a late one is not made up.
  m_dPrev = now;
  return elapsed;
}
