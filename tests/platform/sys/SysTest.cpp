#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "sys/CondVar.h"
#include "sys/Event.h"
#include "sys/SingleInstance.h"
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

// A shut-down asks every worker to stop, then joins them: the request
// reaches the token and the event, and may come from another thread while
// the owner joins.
TEST(WorkerThread, RequestStopThenJoinEndsEveryWorker) {
  sys::WorkerThread token, event;
  ASSERT_TRUE(token.Start([](sys::WorkerThread& self) {
    while (!self.Token().stop_requested()) std::this_thread::yield();
  }));
  ASSERT_TRUE(event.Start([](sys::WorkerThread& self) { self.StopEvent().Wait(); }));
  token.RequestStop();
  std::thread other([&] { event.RequestStop(); });
  token.Join();
  event.Join();
  other.join();
  EXPECT_FALSE(token.Running());
  EXPECT_FALSE(event.Running());
  // Joining again, or a request with nothing running, does nothing: the
  // next start begins without a stop.
  token.Join();
  event.RequestStop();
  std::atomic<int> stopped{-1};
  EXPECT_TRUE(event.Start([&](sys::WorkerThread& self) { stopped = self.StopRequested() ? 1 : 0; }));
  event.Join();
  EXPECT_EQ(stopped.load(), 0);
}

// The condition variable waits on a sys::Mutex held by the caller: a
// predicate that turns true ends the wait, a stop ends a wait that would
// never end, and a timeout returns the predicate's false.
TEST(CondVar, WaitsWithTheMutexHeld) {
  sys::Mutex lock;
  sys::CondVar changed;
  int value = 0;
  std::thread giver([&] {
    sys::MutexLock guard(lock);
    value = 1;
    changed.NotifyAll();
  });
  {
    sys::MutexLock guard(lock);
    changed.Wait(lock, [&] { return value == 1; });
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(changed.WaitFor(lock, 10ms, [&] { return value == 2; }));
  }
  giver.join();
  std::stop_source stop;
  std::thread stopper([&] { stop.request_stop(); });
  {
    sys::MutexLock guard(lock);
    EXPECT_FALSE(changed.Wait(lock, stop.get_token(), [&] { return value == 2; }));
  }
  stopper.join();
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

// Both places: a second start cannot take the place, its request reaches
// the first's handler and the answer comes back; once the first is gone,
// the place is free and nobody answers.
TEST(SingleInstance, FirstHoldsThePlaceAndAnswersLaterStarts) {
  testsupport::TempDir dir;
  const std::string name = "SysTest." + std::to_string(::getpid());
  const sys::SingleInstance::ForUser user{name};
  const sys::SingleInstance::InFolder folder{dir.path().string(), "DIZ"};
  // A folder whose socket path would not fit a socket's address.
  const std::filesystem::path deep = dir.path() / std::string(60, 'd') / std::string(60, 'e');
  std::filesystem::create_directories(deep);
  const sys::SingleInstance::InFolder deepFolder{deep.string(), "Tandora"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i == 0 ? "per user" : i == 1 ? "per folder" : "per folder of a long path");
    auto make = [&] {
      return i == 0   ? std::make_unique<sys::SingleInstance>(user)
             : i == 1 ? std::make_unique<sys::SingleInstance>(folder)
                      : std::make_unique<sys::SingleInstance>(deepFolder);
    };
    auto first = make();
    ASSERT_TRUE(first->Acquire());
    std::atomic<int> asked{0};
    ASSERT_TRUE(first->Listen([&](const std::string& request, std::stop_token) {
      ++asked;
      return request == "show" ? std::string("shown") : std::string();
    }));
    {
      auto second = make();
      EXPECT_FALSE(second->Acquire());
      EXPECT_EQ(second->Ask("show"), "shown");
      EXPECT_EQ(second->Ask("other"), "");
    }
    EXPECT_EQ(asked.load(), 2);
    first.reset();
    auto next = make();
    EXPECT_EQ(next->Ask("show"), std::nullopt);
    EXPECT_TRUE(next->Acquire());
  }
}
