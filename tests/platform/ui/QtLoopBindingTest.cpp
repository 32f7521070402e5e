// The window bound to Qt's event loop: messages from a worker and window
// timers run on the thread of the QCoreApplication.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "ui/MessageWindow.h"
#include "ui/QtLoopBinding.h"

namespace {

TEST(QtLoopBinding, WorkerMessagesAndTimersRunOnTheQtThread) {
  int argc = 1;
  char arg0[] = "test";
  char* argv[] = {arg0, nullptr};
  QCoreApplication app(argc, argv);
  ui::MessageWindow window;
  ui::QtLoopBinding binding(window);

  const auto qtThread = std::this_thread::get_id();
  std::vector<int> order;
  bool allOnQtThread = true;
  window.On(1346, [&](ui::Message& m) -> intptr_t {
    allOnQtThread &= std::this_thread::get_id() == qtThread;
    order.push_back(static_cast<int>(m.wParam));
    return m.wParam;
  });
  int ticks = 0;
  window.OnTimer([&](uint32_t id) {
    allOnQtThread &= std::this_thread::get_id() == qtThread;
    if (id == 1234 && ++ticks == 2) {
      window.KillTimer(1234);
      app.quit();
    }
  });

  std::optional<intptr_t> sent;
  std::jthread worker([&](std::stop_token stop) {
    for (int i = 0; i < 5; ++i) window.Post(1346, i);
    sent = window.Send(1346, 5, 0, {}, stop);
    window.SetTimer(1234, std::chrono::milliseconds(10));
  });
  QTimer::singleShot(10000, &app, [&] { app.exit(1); });  // a hang fails instead of blocking CI
  EXPECT_EQ(app.exec(), 0);
  worker.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(sent, 5);
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(allOnQtThread);
}

}  // namespace
