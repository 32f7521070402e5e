// The region capture tool as the main window runs it, on Qt's offscreen
// platform: "屏幕截屏" hides the window and opens the tool over the whole
// screen; ESC through the window's hot key drops a selection, then ends the
// tool, and the window comes back maximised without its tray icon. The
// command again while the tool is open opens no second one.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <filesystem>

#include "client/screen/ui/CCatchScreenDlg.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/FrameFixture.h"
#include "support/BuildPath.h"

namespace {

struct ScreenDialogsRegionFrame : FrameFixture {
  std::unique_ptr<CVideoConferenceMainFrame> frame;
  void SetUp() override {
    FrameFixture::SetUp();
    frame = Frame();
    frame->show();
  }
  void TearDown() override {
    frame.reset();
    FrameFixture::TearDown();
  }
};

TEST_F(ScreenDialogsRegionFrame, CommandOpensTheToolAndEscapeBringsTheWindowBack) {
  ASSERT_TRUE(frame->RunCommand(32975));
  auto* tool = dynamic_cast<CCatchScreenDlg*>(frame->Dialogs().Find(FrameDialog::RegionCapture));
  ASSERT_TRUE(tool);
  QPointer<CCatchScreenDlg> guard = tool;
  EXPECT_TRUE(tool->isVisible());
  EXPECT_TRUE(tool->isWindow());
  EXPECT_FALSE(frame->isVisible() && !frame->isMinimized());
  EXPECT_EQ(tool->geometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(tool->size(), QSize(tool->Frozen().width, tool->Frozen().height));
  // Pressed again while the tool is open: still that one tool.
  ASSERT_TRUE(frame->RunCommand(32975));
  EXPECT_EQ(frame->Dialogs().Find(FrameDialog::RegionCapture), tool);
  EXPECT_EQ(frame->findChildren<QWidget*>("regionCapture").size(), 1);

  auto mouse = [&](QEvent::Type type, QPoint at) {
    QMouseEvent e(type, QPointF(at), QPointF(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tool, &e);
  };
  mouse(QEvent::MouseButtonPress, {200, 200});
  mouse(QEvent::MouseMove, {400, 300});
  // Beside the tool's other pictures.
  const std::filesystem::path shots = std::filesystem::path(ARTIFACT_DIR).parent_path() / "screen";
  std::filesystem::create_directories(shots);
  EXPECT_EQ(GrabChecked(tool, (shots / "region-capture-frame.png").string()), "1");
  mouse(QEvent::MouseButtonRelease, {400, 300});
  ASSERT_TRUE(tool->HasSelection());

  ASSERT_TRUE(frame->RunCommand(8888));  // drops the selection
  EXPECT_FALSE(tool->HasSelection());
  EXPECT_FALSE(tool->Ended());
  ASSERT_TRUE(frame->RunCommand(8888));  // ends the tool
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(guard);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->isMaximized());
  EXPECT_FALSE(frame->Tray().Added());
}

}  // namespace
