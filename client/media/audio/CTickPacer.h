// A millisecond pacer for periodic audio work: each Wait adds one period to
// a schedule and sleeps until it is due. The first call only stamps the
// time and asks the caller to skip; a caller a whole period or more behind
// is told to skip its work (and call again at once) until it has caught
// up, so late work is dropped rather than done twice. The clock is
// injectable, so tests drive the pacer in simulated time.
#pragma once

#include <cstdint>

class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual uint32_t Now() = 0;  // milliseconds, wrapping
  virtual void Sleep(uint32_t ms) = 0;
  // The monotonic tick count and a real sleep.
  static TickClock& System();
};

class CTickPacer {
 public:
  explicit CTickPacer(TickClock& clock = TickClock::System()) : m_clock(&clock) {}
  // True: skip this period.
  bool Wait(int interval);

 private:
  TickClock* m_clock;
  uint32_t m_lastTick = 0;
  uint8_t m_firstCall = 1;
  int32_t m_schedule = 0;
};
