// Loop pacer in seconds: each Delay() returns one period after the previous
// one (a late wake-up is not made up) and reports the time really elapsed.
// The transport's timer thread and the programs' send and receive loops run
// on it.
#pragma once

#include <cstdint>

#include "kernel/CZqKernel_Timer.h"

class CZqKernel_FPSEx {
 public:
  explicit CZqKernel_FPSEx(CZqKernel_Clock* clock = nullptr);

  // Sets the period and starts counting afresh from now.
  void SetDelay(double seconds);
  // Sleeps until one period after the previous call; returns the seconds
  // elapsed since it.
  double Delay();
  // Calls per second, the last complete figure.
  uint32_t FPS() const { return m_nFPS; }

 private:
  CZqKernel_Timer m_timer;
  double m_dDelay = 1.0;
  double m_dPrev = 0.0;
  double m_dAccum = 0.0;
  uint32_t m_nCount = 0;
  uint32_t m_nFPS = 0;
};
