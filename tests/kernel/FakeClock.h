// A clock for the pacer tests: time moves only when the code under test
// sleeps or the test advances it.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/CZqKernel_Clock.h"

class FakeClock : public CZqKernel_Clock {
 public:
  explicit FakeClock(double start = 1000.0) : m_now(start) {}
  double Now() override { return m_now; }
  void SleepMs(uint32_t ms) override {
    sleeps.push_back(ms);
    m_now += ms / 1000.0;
  }
  void Advance(double seconds) { m_now += seconds; }
  uint64_t SleptMs() const {
    uint64_t total = 0;
    for (uint32_t s : sleeps) total += s;
    return total;
  }

  std::vector<uint32_t> sleeps;

 private:
  double m_now;
};
