// The time source behind the kernel timer and the loop pacers. The programs
// use the monotonic clock of the system; tests install a clock of their own
// so that pacing can be checked without waiting for real time.
#pragma once

#include <cstdint>

class CZqKernel_Clock {
 public:
  virtual ~CZqKernel_Clock() = default;
  // Seconds since an arbitrary fixed origin; never goes back.
  virtual double Now() = 0;
  // Sleeps at least `ms` milliseconds (0 yields the processor).
  virtual void SleepMs(uint32_t ms) = 0;

  // The monotonic clock of the system, shared by the whole process.
  static CZqKernel_Clock& System();
};
