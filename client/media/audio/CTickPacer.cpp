#include "client/media/audio/CTickPacer.h"

#include <chrono>
#include <thread>

#include "sys/Tick.h"

namespace {

class SystemClock : public TickClock {
 public:
  uint32_t Now() override { return sys::TickCount32(); }
  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

TickClock& TickClock::System() {
  static SystemClock clock;
  return clock;
}

bool CTickPacer::Wait(int interval) {
  const uint32_t now = m_clock->Now();
  if (m_firstCall) {
    m_firstCall = 0;
    m_lastTick = now;
    return true;
  }
  m_schedule += interval - static_cast<int32_t>(now - m_lastTick);
  m_lastTick = now;
  if (m_schedule > 0) m_clock->Sleep(static_cast<uint32_t>(m_schedule));
  return m_schedule <= -interval;
}
