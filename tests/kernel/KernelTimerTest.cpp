#include <gtest/gtest.h>

#include "FakeClock.h"
#include "kernel/CZqKernel_FPS.h"
#include "kernel/CZqKernel_FPSEx.h"
#include "kernel/CZqKernel_Timer.h"
#include "sys/Tick.h"

TEST(KernelTimer, SleepToNeverReturnsEarlyAndSkipsThePast) {
  FakeClock clock;
  CZqKernel_Timer timer(&clock);
  timer.SleepTo(999.0);
  EXPECT_TRUE(clock.sleeps.empty());

  // 10.5 ms ahead: whole milliseconds, then at least one more.
  timer.SleepTo(1000.0105);
  EXPECT_GE(clock.Now(), 1000.0105);
  EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{10, 1}));
}

TEST(KernelFPSEx, PacesAtThePeriodAndCountsCallsPerSecond) {
  FakeClock clock;
  CZqKernel_FPSEx pacer(&clock);
  pacer.SetDelay(0.2);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(pacer.Delay(), 0.2, 1e-9) << i;
    EXPECT_NEAR(clock.Now(), 1000.0 + 0.2 * (i + 1), 1e-6);
  }
  EXPECT_TRUE(pacer.FPS() == 4 || pacer.FPS() == 5) << pacer.FPS();
}

TEST(KernelFPSEx, FirstDelaySleepsAFullPeriodAndLateWakeupsAreNotMadeUp) {
  FakeClock clock;
  CZqKernel_FPSEx pacer(&clock);  // period 1 s after construction
  EXPECT_NEAR(pacer.Delay(), 1.0, 1e-9);

  pacer.SetDelay(0.1);
  clock.Advance(0.35);  // a body slower than the period
  size_t sleepsBefore = clock.sleeps.size();
  EXPECT_NEAR(pacer.Delay(), 0.35, 1e-9);
  EXPECT_EQ(clock.sleeps.size(), sleepsBefore);  // returned at once
  double wake = clock.Now();
  EXPECT_NEAR(pacer.Delay(), 0.1, 1e-9);  // next period counts from the late wake-up
  EXPECT_NEAR(clock.Now(), wake + 0.1, 1e-6);
}

TEST(KernelFPS, SleepsTheRestOfTheFrame) {
  FakeClock clock;
  CZqKernel_FPS pacer(&clock);
  EXPECT_NEAR(pacer.PeriodMs(), 1000.0 / 30, 1e-12);
  pacer.SetFPS(25);
  EXPECT_DOUBLE_EQ(pacer.PeriodMs(), 40.0);
  // The first frame measures from the clock's origin and does not sleep.
  EXPECT_EQ(pacer.Process(), 1000000u);
  EXPECT_TRUE(clock.sleeps.empty());

  struct Case {
    double bodyMs;
    uint32_t sleptMs, returned;
  } cases[] = {{10, 30, 40}, {0, 40, 40}, {39.5, 0, 40}, {55, 0, 55}};
  for (const auto& c : cases) {
    clock.sleeps.clear();
    clock.Advance(c.bodyMs / 1000.0);
    EXPECT_EQ(pacer.Process(), c.returned) << c.bodyMs;
    EXPECT_EQ(clock.SleptMs(), c.sleptMs) << c.bodyMs;
  }
}

TEST(KernelFPS, CountsFramesPerSecondIncludingTheOneCompletingIt) {
  FakeClock clock;
  CZqKernel_FPS pacer(&clock);
  pacer.SetFPS(25);
  pacer.Process();  // starts the measure; its long first frame completes a "second" at once
  for (int i = 0; i < 25; ++i) pacer.Process();
  EXPECT_EQ(pacer.FPS(), 25u);
  pacer.SetFPS(0);  // no division by zero: one frame a second
  EXPECT_DOUBLE_EQ(pacer.PeriodMs(), 1000.0);
  EXPECT_EQ(pacer.FPS(), 0u);
}

TEST(KernelTimer, RealClockSleepsRoughlyAsAsked) {
  CZqKernel_Timer timer;
  double start = timer.Now();
  timer.SleepTo(start + 0.02);
  double slept = timer.Now() - start;
  EXPECT_GE(slept, 0.02);
  EXPECT_LT(slept, 1.0);

  CZqKernel_FPSEx pacer;
  pacer.SetDelay(0.01);
  for (int i = 0; i < 3; ++i) {
    double e = pacer.Delay();
    EXPECT_GE(e, 0.01);
    EXPECT_LT(e, 1.0);
  }
  uint32_t a = CZqKernel_Timer::TickCount32(), b = sys::TickCount32();
  EXPECT_LT(b - a, 1000u);
}
