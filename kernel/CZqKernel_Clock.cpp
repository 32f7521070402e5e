#include "kernel/CZqKernel_Clock.h"

#include <chrono>
#include <thread>

#include "sys/Tick.h"

namespace {

class SystemClock final : public CZqKernel_Clock {
 public:
  double Now() override { return sys::NowSeconds(); }
  void SleepMs(uint32_t ms) override {
    if (ms == 0)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace

CZqKernel_Clock& CZqKernel_Clock::System() {
  static SystemClock clock;
  return clock;
}
