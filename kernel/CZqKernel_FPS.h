// Frame pacer in milliseconds: Process() sleeps the rest of the frame period
// since the previous call and returns the length of this frame.
#pragma once

#include <cstdint>

#include "kernel/CZqKernel_Clock.h"

class CZqKernel_FPS {
 public:
  explicit CZqKernel_FPS(CZqKernel_Clock* clock = nullptr);

  // Period = 1000 / n ms (n = 0 is taken as 1) and counting starts afresh.
  void SetFPS(uint32_t n);
  // Sleeps what is left of the period and returns this frame's milliseconds.
  // The first call after construction or SetFPS measures from the clock's
  // origin and does not sleep.
  uint32_t Process();
  // Frames per second, the last complete figure.
  uint32_t FPS() const { return m_nFPS; }

  double PeriodMs() const { return m_dPeriod; }

 private:
  CZqKernel_Clock* m_pClock;
  double m_dPeriod = 1000.0 / 30;
  // Milliseconds of the clock at the previous call (0: none yet).
  double m_dPrevMs = 0.0;
  double m_dAccum = 0.0;
  uint32_t m_nCount = 0;
  uint32_t m_nFPS = 0;
};
