#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "sys/Event.h"
#include "sys/Tick.h"
#include "sys/WorkerThread.h"

using namespace std::chrono_literals;

TEST(Event, ManualStaysSetAndWakesEveryWaiter) {
  sys::Event ev(sys::Event::Reset::Manual);
  std::atomic<int> woke{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&] {
      ev.Wait();
      ++woke;
    });
  ev.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woke, 4);
  EXPECT_TRUE(ev.IsSet());
  EXPECT_TRUE(ev.IsSet());
  ev.ResetEvent();
  EXPECT_FALSE(ev.WaitFor(1ms));
}

TEST(Event, AutoClearsOnTheWaitThatSeesIt) {
  sys::Event ev(sys::Event::Reset::Auto, true);
  EXPECT_TRUE(ev.WaitFor(0ms));
  EXPECT_FALSE(ev.WaitFor(0ms));
  ev.Set();
  EXPECT_TRUE(ev.IsSet());
  EXPECT_FALSE(ev.IsSet());
}

TEST(WorkerThread, StopSetsTheEventAndJoins) {
  sys::WorkerThread w;
  std::atomic<int> loops{0};
  ASSERT_TRUE(w.Start([&](sys::WorkerThread& self) {
    while (!self.WaitStop(1ms)) ++loops;
  }));
  EXPECT_FALSE(w.Start([](sys::WorkerThread&) {}));
  while (loops < 3) std::this_thread::yield();
  w.Stop();
  EXPECT_FALSE(w.Running());
  // A stopped worker can be started again.
  std::atomic<bool> ran{false};
  ASSERT_TRUE(w.Start([&](sys::WorkerThread&) { ran = true; }));
  w.Stop();
  EXPECT_TRUE(ran);
}

TEST(Tick, MonotonicAndInMilliseconds) {
  uint32_t a = sys::TickCount32();
  double s = sys::NowSeconds();
  std::this_thread::sleep_for(20ms);  // real time passing is what is checked here
  uint32_t b = sys::TickCount32();
  double s2 = sys::NowSeconds();
  EXPECT_GE(b - a, 15u);
  EXPECT_LT(b - a, 5000u);
  EXPECT_GT(s2 - s, 0.015);
}
