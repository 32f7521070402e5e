// The window's queue, sends and timers, driven by the plain loop on a
// thread of its own or, for the timers, by hand with a clock of the test's.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "ui/MessageWindow.h"
#include "ui/PlainLoop.h"

using namespace std::chrono_literals;

namespace {

constexpr uint32_t kText = 1346;
constexpr uint32_t kRecord = 1350;

// A window with its plain loop running on a thread of its own.
struct LoopThread {
  ui::MessageWindow window;
  ui::PlainLoop loop{window};
  std::thread thread;
  void Start() {
    thread = std::thread([this] { loop.Run(); });
  }
  ~LoopThread() {
    loop.Quit();
    if (thread.joinable()) thread.join();
  }
};

TEST(MessageWindow, PostsAndSendsFromWorkersRunInOrderAndPayloadsAreFreedOnEveryPath) {
  LoopThread ui;
  std::mutex lock;
  std::vector<std::pair<int, int>> seen;  // (worker, sequence)
  std::thread::id handlerThread;
  ui.window.On(kText, [&](ui::Message& m) -> intptr_t {
    auto* text = m.Payload<std::shared_ptr<int>>();
    if (!text) return 0;  // a null payload does nothing
    std::lock_guard g(lock);
    seen.push_back({static_cast<int>(m.wParam), **text});
    handlerThread = std::this_thread::get_id();
    return **text + 1000;
  });
  ui.Start();

  constexpr int kWorkers = 4, kEach = 200;
  std::vector<std::weak_ptr<int>> payloads;
  std::mutex payloadLock;
  std::vector<std::thread> workers;
  std::atomic<int> badReplies{0};
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      for (int i = 0; i < kEach; ++i) {
        auto p = std::make_shared<int>(i);
        {
          std::lock_guard g(payloadLock);
          payloads.push_back(p);
        }
        if (i % 10 == 9) {
          auto r = ui.window.Send(kText, w, 0, std::move(p));
          if (!r || *r != i + 1000) ++badReplies;
        } else {
          ui.window.Post(kText, w, 0, std::move(p));
        }
      }
    });
  for (auto& t : workers) t.join();
  ui.window.Post(kText);                                 // no payload
  ui.window.Post(4242, 0, 0, std::make_shared<int>(7));  // no handler
  ASSERT_TRUE(testsupport::waitUntil([&] { return !ui.window.HasPending(); }, 10s));
  const auto loopThread = ui.thread.get_id();
  ui.loop.Quit();
  ui.thread.join();

  EXPECT_EQ(badReplies.load(), 0);
  EXPECT_EQ(handlerThread, loopThread);
  ASSERT_EQ(seen.size(), size_t(kWorkers * kEach));
  std::vector<int> next(kWorkers, 0);
  for (auto [w, i] : seen) EXPECT_EQ(i, next[w]++) << "worker " << w;
  for (auto& p : payloads) EXPECT_TRUE(p.expired());

  // Closed: posts fail and free their payload, a waiting message is dropped.
  auto late = std::make_shared<int>(1);
  std::weak_ptr<int> lateRef = late;
  ui.window.Close();
  EXPECT_FALSE(ui.window.Post(kText, 0, 0, std::move(late)));
  EXPECT_TRUE(lateRef.expired());
  EXPECT_FALSE(ui.window.Send(kText, 0, 0, std::make_shared<int>(2)).has_value());
}

// The window thread stops and joins a worker that is blocked in a Send:
// the stop ends the Send, the join returns, and the message never runs.
TEST(MessageWindow, BlockingSendIsCancelledByTheSendersStop) {
  ui::MessageWindow window;
  window.BindThread();  // this test thread is the window thread, not dispatching
  std::atomic<int> ran{0};
  window.On(kRecord, [&](ui::Message&) -> intptr_t { return ++ran; });

  std::atomic<bool> sending{false};
  std::optional<intptr_t> result = 99;
  std::jthread worker([&](std::stop_token stop) {
    sending = true;
    result = window.Send(kRecord, 0, 0, std::vector<uint8_t>(76), stop);
  });
  ASSERT_TRUE(testsupport::waitUntil([&] { return sending.load() && window.HasPending(); }, 5s));
  worker.request_stop();
  worker.join();
  EXPECT_FALSE(result.has_value());
  window.DispatchPending();
  EXPECT_EQ(ran.load(), 0) << "a cancelled send still ran";

  // A stop asked before the Send: it returns at once.
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_FALSE(window.Send(kRecord, 0, 0, {}, stopped.get_token()).has_value());

  // Closing the window ends a waiting Send too.
  std::jthread other([&] { result = window.Send(kRecord); });
  ASSERT_TRUE(testsupport::waitUntil([&] { return window.HasPending(); }, 5s));
  window.Close();
  other.join();
  EXPECT_FALSE(result.has_value());

  // On the window thread a Send is a direct call.
  ui::MessageWindow direct;
  direct.BindThread();
  direct.On(kRecord, [](ui::Message& m) -> intptr_t { return m.wParam * 2; });
  EXPECT_EQ(direct.Send(kRecord, 21), 42);
}

TEST(MessageWindow, TimersTickByIdAndRestartOnSetTimer) {
  ui::Clock::time_point now{};
  ui::MessageWindow window([&] { return now; });
  window.BindThread();
  std::vector<uint32_t> ticks;
  window.OnTimer([&](uint32_t id) {
    ticks.push_back(id);
    if (id == 1331) window.KillTimer(1332);  // a tick that ends a timer due in the same pass
  });
  auto at = [&](int ms) {
    now = ui::Clock::time_point{} + std::chrono::milliseconds(ms);
    window.DispatchPending();
  };

  window.SetTimer(1234, 2000ms);
  at(1999);
  EXPECT_TRUE(ticks.empty());
  at(2000);
  EXPECT_EQ(ticks, (std::vector<uint32_t>{1234}));
  at(3000);
  window.SetTimer(1234, 2000ms);  // restart: the next tick is 2000 ms from now, not at 4000
  at(4000);
  EXPECT_EQ(ticks.size(), 1u);
  at(5000);
  EXPECT_EQ(ticks, (std::vector<uint32_t>{1234, 1234}));
  window.KillTimer(1234);
  EXPECT_FALSE(window.IsTimerActive(1234));
  at(9000);
  EXPECT_EQ(ticks.size(), 2u);

  // Two due in one pass run in the order of their deadlines; a tick that
  // kills the other keeps it from running.
  ticks.clear();
  window.SetTimer(1332, 400ms);  // due 9400
  window.SetTimer(1331, 300ms);  // due 9300
  window.SetTimer(1238, 100ms);  // due 9100
  at(9500);
  EXPECT_EQ(ticks, (std::vector<uint32_t>{1238, 1331}));
  EXPECT_FALSE(window.IsTimerActive(1332));
  // A loop that fell behind gets one tick, not the missed ones.
  ticks.clear();
  at(20000);
  EXPECT_EQ(ticks, (std::vector<uint32_t>{1238, 1331}));
  ASSERT_TRUE(window.NextTimerDue());
  EXPECT_EQ(*window.NextTimerDue(), ui::Clock::time_point{} + 20100ms);
}

TEST(MessageWindow, PlainLoopRunsTimersOnTheWindowThread) {
  LoopThread ui;
  std::atomic<int> ticks{0};
  ui.window.OnTimer([&](uint32_t id) {
    if (id == 1239 && ++ticks == 3) ui.window.KillTimer(1239);
  });
  ui.Start();
  ui.window.SetTimer(1239, 5ms);  // set from another thread: the loop wakes for it
  EXPECT_TRUE(
      testsupport::waitUntil([&] { return ticks.load() == 3 && !ui.window.IsTimerActive(1239); }, 10s));
}

}  // namespace
