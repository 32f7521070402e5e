// A later start asks the first over the local socket; the first answers on
// its window thread whether its window came forward.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "support/TestSupport.h"
#include "ui/ClaimInstance.h"
#include "ui/MessageWindow.h"
#include "ui/PlainLoop.h"

namespace {

constexpr uint32_t kRestoreFromTray = 1270;

TEST(SingleInstance, LaterStartsAskTheFirstToComeForward) {
  const std::string name = "Tandora.exe.test." + std::to_string(::getpid());
  ui::MessageWindow window;
  ui::PlainLoop loop(window);
  std::atomic<bool> visible{false};
  std::atomic<int> asked{0};
  std::thread::id handlerThread;
  window.On(kRestoreFromTray, [&](ui::Message&) -> intptr_t {
    ++asked;
    handlerThread = std::this_thread::get_id();
    return visible.load() ? 1 : 0;
  });
  std::thread uiThread([&] { loop.Run(); });

  auto first = std::make_unique<sys::SingleInstance>(sys::SingleInstance::ForUser{name});
  ASSERT_EQ(ui::ClaimInstance(*first, window, kRestoreFromTray), ui::InstanceClaim::First);

  ui::MessageWindow unused;
  {
    sys::SingleInstance second(
        sys::SingleInstance::ForUser{name});  // the first is still at its login: no window shown
    EXPECT_EQ(ui::ClaimInstance(second, unused, kRestoreFromTray), ui::InstanceClaim::FirstStaysHidden);
  }
  visible = true;
  {
    sys::SingleInstance third(sys::SingleInstance::ForUser{name});
    EXPECT_EQ(ui::ClaimInstance(third, unused, kRestoreFromTray), ui::InstanceClaim::FirstCameForward);
  }
  EXPECT_EQ(asked.load(), 2);
  EXPECT_EQ(handlerThread, uiThread.get_id());

  // The first ends: the name is free at once for the next start.
  first.reset();
  sys::SingleInstance next(sys::SingleInstance::ForUser{name});
  EXPECT_EQ(ui::ClaimInstance(next, window, kRestoreFromTray), ui::InstanceClaim::First);
  loop.Quit();
  uiThread.join();
}

// A first instance whose window thread no longer dispatches (it is shutting
// down) still ends its listener: the stop cancels the waiting Send.
TEST(SingleInstance, ShutdownWhileARequestWaitsOnTheWindowDoesNotHang) {
  const std::string name = "Tandora.exe.stuck." + std::to_string(::getpid());
  ui::MessageWindow window;  // never dispatched
  window.BindThread();
  auto first = std::make_unique<sys::SingleInstance>(sys::SingleInstance::ForUser{name});
  ASSERT_EQ(ui::ClaimInstance(*first, window, kRestoreFromTray), ui::InstanceClaim::First);
  std::thread later([&] {
    ui::MessageWindow unused;
    sys::SingleInstance second(sys::SingleInstance::ForUser{name});
    EXPECT_EQ(ui::ClaimInstance(second, unused, kRestoreFromTray, std::chrono::milliseconds(5000)),
              ui::InstanceClaim::FirstStaysHidden);
  });
  ASSERT_TRUE(testsupport::waitUntil([&] { return window.HasPending(); }, std::chrono::seconds(5)));
  first.reset();  // joins the listener
  later.join();
}

}  // namespace
