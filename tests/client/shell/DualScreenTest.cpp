// The second-monitor command of the main window on an Xvfb of the test's
// own with two screens (1280x800 and 1024x768): the video area leaves the
// window for the second screen, fills it with its panes (twelve too), and
// comes back into its tab at the second command. Grabbed under
// build/artifacts/client.
#include <QGuiApplication>
#include <QScreen>

#include "client/protocol/VideoLayout.h"
#include "client/shell/CVideoConferenceVideoView.h"
#include "client/shell/CVideoDlg.h"
#include "client/shell/FrameFixture.h"
#include "support/X11Windows.h"

namespace {

namespace cmd = videolayout::cmd;

// Where the layout of `panes` puts each shown window of the dialog (inside
// its pane's border, above its caption).
void ExpectPanes(CVideoDlg& dialog, int panes) {
  const auto rects = videolayout::LayoutPanes(panes, dialog.width(), dialog.height());
  ASSERT_EQ(static_cast<int>(rects.size()), panes);
  for (int slot = 0; slot < panes; ++slot) {
    const videolayout::Rect& r = rects[static_cast<size_t>(slot)];
    EXPECT_EQ(dialog.Window(slot)->geometry(), CVideoDlg::PictureRect(QRect(r.x, r.y, r.width, r.height)))
        << panes << " slot " << slot;
  }
}

struct DualScreen : FrameFixture {
  std::unique_ptr<CVideoConferenceMainFrame> frame;

  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no display of the test's own";
    FrameFixture::SetUp();
    if (HasFatalFailure()) return;
    frame = Frame();
    frame->resize(1200, 760);
    frame->show();
    ASSERT_TRUE(Pump([&] { return frame->isVisible(); }));
    PaintVideoWindows(*frame);
  }
};

TEST_F(DualScreen, TheVideoAreaFillsTheSecondScreenAndComesBack) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2) << "Qt's screens of the two-screen Xvfb";
  QScreen* second = screens[0] == QGuiApplication::primaryScreen() ? screens[1] : screens[0];
  ASSERT_EQ(second->geometry().size(), QSize(1024, 768));
  CVideoDlg& dialog = *frame->VideoView()->Dialog();

  prompter.SetDefaultAnswer(true);
  ASSERT_TRUE(frame->RunCommand(cmd::kDualScreen));
  ASSERT_TRUE(Pump([&] { return frame->DualScreen() && dialog.isVisible(); }));
  EXPECT_TRUE(dialog.isWindow());
  EXPECT_EQ(dialog.screen(), second);
  EXPECT_EQ(dialog.geometry(), second->geometry());
  ExpectPanes(dialog, frame->VideoView()->PaneCount());
  // Every split lays out over the second screen, twelve panes too.
  for (int command : {cmd::kSplit12, cmd::kSplit4}) {
    ASSERT_TRUE(frame->RunCommand(command));
    ASSERT_TRUE(Pump([&] { return dialog.Window(0)->isVisible(); }));
    ExpectPanes(dialog, frame->VideoView()->PaneCount());
  }
  ExpectGrabbed(&dialog, "dual-screen-second");
  ExpectGrabbed(frame.get(), "dual-screen-first");

  // The command again: the video area is the tab's once more.
  ASSERT_TRUE(frame->RunCommand(cmd::kDualScreen));
  ASSERT_TRUE(Pump([&] { return !frame->DualScreen() && dialog.isVisible(); }));
  EXPECT_FALSE(dialog.isWindow());
  EXPECT_EQ(dialog.window(), frame.get());
  ExpectPanes(dialog, 4);
  ExpectGrabbed(frame.get(), "dual-screen-back");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Before Qt: the application goes on the two-screen display.
  testx11::PrivateDisplay display({"1280x800", "1024x768"});
  if (display.Ready()) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    static QApplication* app = new QApplication(qtArgc, qtArgv);  // never destroyed, as testsupport::App's
    (void)app;
  }
  return RUN_ALL_TESTS();
}
