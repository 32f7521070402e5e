// The split-screen capture's view of the main window on Qt's offscreen
// platform: the window's visibility and the shown tab's code follow the
// window, the split area's X window is taken only while split-screen
// sharing is on, and the sharer's switch sets the source's frame rate and
// target.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/screen/CScreenCapture.h"
#include "client/shell/SplitCaptureState.h"
#include "support/OffscreenApp.h"

namespace {

struct NullHost : ScreenCaptureHost {
  bool SendScreenRecord(std::span<const uint8_t>) override { return true; }
  void PostReopen() override {}
  void PostSystemMessage(const std::string&) override {}
  std::string OwnName() override { return "alice"; }
};

TEST(ScreenDialogsSplit, WindowFactsFollowTheWindowAndTheSwitch) {
  testsupport::App();
  QWidget window;
  auto* tabs = new QTabWidget(&window);
  auto* area = new QWidget;
  tabs->addTab(area, "视频");
  tabs->addTab(new QWidget, "屏幕共享");
  (new QVBoxLayout(&window))->addWidget(tabs);
  window.resize(800, 600);
  ScreenShareWindowState state;
  SplitCaptureState split(
      window, tabs, [tabs] { return tabs->currentIndex() == 1 ? 9 : 4; }, [area] { return area; }, state);

  EXPECT_FALSE(state.mainWindowVisible.load());
  window.show();
  EXPECT_TRUE(state.mainWindowVisible.load());
  EXPECT_EQ(state.activeLayout.load(), 4);
  tabs->setCurrentIndex(1);
  EXPECT_EQ(state.activeLayout.load(), 9);
  tabs->setCurrentIndex(0);
  EXPECT_EQ(state.activeLayout.load(), 4);
  window.hide();
  EXPECT_FALSE(state.mainWindowVisible.load());
  window.show();
  EXPECT_TRUE(state.mainWindowVisible.load());
  EXPECT_EQ(state.splitAreaWindow.load(), 0u);
  EXPECT_FALSE(area->testAttribute(Qt::WA_NativeWindow));  // not made native before it is needed

  NullHost host;
  CScreenCapture sharer(CScreenCapture::Form::Sharer, host, &state, nullptr, 10);
  sharer.SetSending(true);
  split.Restart(sharer, true);  // without a display nothing starts, but the switch holds
  EXPECT_EQ(sharer.FrameRate(), SplitCaptureState::kSplitFrameRate);
  EXPECT_TRUE(state.splitScreenSharing.load());
  EXPECT_NE(state.splitAreaWindow.load(), 0u);
  EXPECT_EQ(state.splitAreaWindow.load(), uint32_t(area->winId()));
  EXPECT_TRUE(sharer.Sending());

  sharer.Grabber().SetTargetWindow(12345);
  split.Restart(sharer, false);
  EXPECT_EQ(sharer.FrameRate(), SplitCaptureState::kDesktopFrameRate);
  EXPECT_FALSE(state.splitScreenSharing.load());
  EXPECT_EQ(sharer.Grabber().GetTargetWindow(), 0u);
  EXPECT_TRUE(sharer.Sending());
}

}  // namespace
