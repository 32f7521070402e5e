// High-resolution clock in seconds, with a sleep that never wakes early.
// Also the 32-bit millisecond tick that datagram queue times are compared
// with (the transport stamps each queued datagram with this tick).
#pragma once

#include <cstdint>

#include "kernel/CZqKernel_Clock.h"

class CZqKernel_Timer {
 public:
  // `clock` null means the monotonic clock of the system. The clock must
  // outlive the timer and every copy of it.
  explicit CZqKernel_Timer(CZqKernel_Clock* clock = nullptr);

  // Seconds since the clock's origin.
  double Now() const;
  // Returns when Now() >= t; a time in the past returns at once.
  void SleepTo(double t) const;

  CZqKernel_Clock& Clock() const { return *m_pClock; }
  // Ticks per second of the underlying counter.
  double Frequency() const { return m_dFrequency; }

  // Milliseconds of the monotonic clock truncated to 32 bits; compare two
  // ticks by unsigned difference, which stays right across the wrap.
  static uint32_t TickCount32();

 private:
  CZqKernel_Clock* m_pClock;
  // Ticks per second of the clock; the monotonic clock counts nanoseconds.
  double m_dFrequency;
};
