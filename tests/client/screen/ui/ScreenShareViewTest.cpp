// The screen-share view and its viewer on Qt's offscreen platform, with a
// fake main window: the viewer's geometry at each zoom, at fit and full
// screen, the picture-in-picture square, the menus, the toolbar's remote
// control and screen tool, and the remote-input texts the viewer sends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "client/screen/ui/CShareScreenDlg.h"
#include "client/screen/ui/CVideoConferenceScreenShareView.h"
#include "client/screen/ui/ScreenShareFrame.h"
#include "render/VideoWidget.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"

namespace {

using View = CVideoConferenceScreenShareView;

class FakeFrame : public ScreenShareFrame {
 public:
  void SendRemoteInput(const std::string& receiver, const std::string& text) override {
    log.push_back(receiver + " " + text);
  }
  void RequestRemoteControl(const std::string& sharer) override { log.push_back("request " + sharer); }
  void CancelRemoteControl() override { log.push_back("cancel"); }
  bool IsFullScreen() override { return fullScreen != nullptr; }
  void EnterFullScreen(QWidget* window) override {
    fullScreen = window;
    parent = window->parentWidget();
    window->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setGeometry(0, 0, screen.width(), screen.height());
    window->show();
  }
  void LeaveFullScreen() override {
    if (!fullScreen) return;
    fullScreen->setParent(parent, Qt::Widget);
    fullScreen->show();
    fullScreen = nullptr;
    log.push_back("full screen left");
  }
  int LayoutModel() override { return model; }
  void ApplyAndSyncLayoutModel(int m) override {
    model = m;
    log.push_back("model " + std::to_string(m));
  }
  void SelectLayout() override { log.push_back("layout dialog"); }
  void OpenScreenSource() override { log.push_back("source dialog"); }
  void RequestScreenShare() override { log.push_back("share"); }
  bool SharingOwnScreen() override { return sharing; }
  bool AnnotationToolOpen() override { return toolOpen; }
  void OpenAnnotationTool() override { toolOpen = true; }
  void CloseAnnotationTool() override { toolOpen = false; }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    log.push_back("message " + caption + " " + text);
  }
  bool PointerOverSmallVideo() override { return overSmallVideo; }
  void ShowPipVideo(const std::string& user, QWidget*) override { log.push_back("pip " + user); }
  void HidePipVideo(QWidget*) override { log.push_back("pip off"); }

  std::vector<std::string> log;
  QWidget* fullScreen = nullptr;
  QWidget* parent = nullptr;
  QSize screen{1600, 900};
  int model = 0;
  bool sharing = false, toolOpen = false, overSmallVideo = false;
};

class ScreenShareView : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::App();
    view = std::make_unique<View>(frame);
    view->SetScreenSizeForTesting(frame.screen);
    view->resize(1280, 760);
    view->show();
    view->ShowScreen({1920, 1080}, {1920, 1080});
    view->Viewer()->SetDisplayedUser("alice");
    QApplication::processEvents();
  }
  void TearDown() override {
    if (frame.fullScreen) frame.LeaveFullScreen();
    view.reset();
  }
  QRect viewer() const { return view->Viewer()->geometry(); }
  void choose(const char* text) { view->ZoomCombo()->setCurrentText(QString::fromUtf8(text)); }
  void grant() {
    view->RemoteControlGranted("alice");
    frame.log.clear();
  }

  FakeFrame frame;
  std::unique_ptr<View> view;
};

TEST_F(ScreenShareView, ZoomSizesTheViewerByTheRemoteScreen) {
  struct Case {
    const char* item;
    QSize size;
  };
  for (const Case& c : {Case{"100%", {1920, 1080}}, Case{"90%", {1728, 972}}, Case{"80%", {1536, 864}},
                        Case{"70%", {1344, 756}}, Case{"60%", {1152, 648}}, Case{"50%", {960, 540}}}) {
    SCOPED_TRACE(c.item);
    choose(c.item);
    EXPECT_EQ(viewer(), QRect(QPoint(0, 0), c.size));
    EXPECT_EQ(view->ScrollSize(), c.size);
  }
  // Scrolled, the viewer moves by the offset, which stops at its far edge.
  choose("100%");
  QScrollBar* h = view->Area()->horizontalScrollBar();
  h->setValue(100000);
  EXPECT_EQ(h->value(), 1920 - view->Area()->viewport()->width());
  EXPECT_EQ(viewer().x(), -h->value());
  // Fit: the viewer fills the window, the scroll size 100 pixels smaller.
  choose("自适应");
  const QSize window = view->Area()->size();
  EXPECT_EQ(viewer(), QRect(QPoint(0, 0), window));
  EXPECT_EQ(view->ScrollSize(), window - QSize(100, 100));
  EXPECT_EQ(h->value(), 0);
  // A real resize at fit takes the new size.
  view->resize(1000, 600);
  QApplication::processEvents();
  EXPECT_EQ(viewer().size(), view->Area()->viewport()->size());
}

TEST_F(ScreenShareView, FullScreenPlacesTheViewer) {
  choose("100%");
  view->RunCommand(View::kFullScreenButton);
  ASSERT_EQ(frame.fullScreen, view->Area());
  // Larger than the screen: at (0, -2) at full size.
  EXPECT_EQ(viewer(), QRect(0, -2, 1920, 1080));
  frame.LeaveFullScreen();
  choose("50%");
  view->OnFullScreen();
  EXPECT_EQ(viewer(), QRect((1600 - 960) / 2, (900 - 540) / 2, 960, 540));
  frame.LeaveFullScreen();
  choose("自适应");
  view->OnFullScreen();
  EXPECT_EQ(viewer(), QRect(0, -2, 1600, 900));
  // A double click on the viewer leaves it again.
  QTest::mouseDClick(view->Viewer(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(frame.fullScreen, nullptr);
}

TEST_F(ScreenShareView, PictureInPictureIsAQuarterOfTheViewersHeight) {
  choose("60%");
  view->Viewer()->SetPipUser("alice");
  view->Viewer()->ShowPipVideo();
  EXPECT_EQ(view->Viewer()->PipWindow()->geometry(), QRect(1152 - 162, 648 - 162, 162, 162));
  EXPECT_EQ(frame.log.back(), "pip alice");
  choose("50%");
  EXPECT_EQ(view->Viewer()->PipWindow()->geometry(), QRect(960 - 135, 540 - 135, 135, 135));
  view->Viewer()->HidePipVideo();
  EXPECT_FALSE(view->Viewer()->PipWindow()->isVisible());

  // A look at the view: a picture at 60% with its camera square.
  choose("60%");
  QImage picture(1920, 1080, QImage::Format_RGB32);
  picture.fill(QColor(40, 90, 160));
  QPainter p(&picture);
  p.fillRect(200, 200, 640, 360, QColor(240, 200, 40));
  p.setPen(Qt::white);
  p.setFont(QFont("Sans", 48));
  p.drawText(QRect(0, 700, 1920, 200), Qt::AlignCenter, "shared screen");
  p.end();
  view->Viewer()->Picture()->Surface()->Present(picture.constBits(), 1920, 1080);
  view->Viewer()->ShowPipVideo();
  QImage camera(320, 240, QImage::Format_RGB32);
  camera.fill(Qt::darkGreen);
  view->Viewer()->PipWindow()->Surface()->Present(camera.constBits(), 320, 240);
  QApplication::processEvents();
  QDir().mkpath(ARTIFACT_DIR);
  EXPECT_TRUE(view->grab().save(QString(ARTIFACT_DIR) + "/screen-view-60.png"));
}

TEST_F(ScreenShareView, ContextMenus) {
  // The window is neither as wide nor as high as the screen: all seven.
  view->Viewer()->OpenContextMenu({100, 100});
  EXPECT_EQ(view->Viewer()->MenuTexts(),
            (std::vector<std::string>{"自适应显示", "100%显示", "画中画视频", "屏幕视频模式", "默认屏幕模式",
                                      "窗口布局", "全屏显示"}));
  view->Viewer()->OnMenuCommand(CShareScreenDlg::kScreenVideoLayout);
  view->Viewer()->OnMenuCommand(CShareScreenDlg::kScreenVideoLayout);
  EXPECT_EQ(std::count(frame.log.begin(), frame.log.end(), "model 114"), 1);
  view->Viewer()->OnMenuCommand(CShareScreenDlg::kFullSize);
  EXPECT_EQ(view->Zoom(), 1.0);
  EXPECT_EQ(view->ZoomCombo()->currentIndex(), 1);
  view->Viewer()->OnMenuCommand(CShareScreenDlg::kFit);
  EXPECT_EQ(view->Zoom(), 0.0);
  view->Viewer()->OnMenuCommand(40000);  // no such item: nothing
  // A screen-sized window: the three always there only.
  view->SetScreenSizeForTesting(view->Area()->size());
  view->Viewer()->OpenContextMenu({100, 100});
  EXPECT_EQ(view->Viewer()->MenuTexts().size(), 3u);

  ASSERT_TRUE(view->OpenContextMenu({10, 10}));
  EXPECT_EQ(view->MenuTexts(),
            (std::vector<std::string>{"本地屏幕共享设置", "屏幕视频模式", "默认屏幕模式"}));
  view->OnScreenMenuCommand(View::kMenuDefaultScreen);
  view->OnScreenMenuCommand(View::kMenuSource);
  EXPECT_EQ(frame.log.back(), "source dialog");
  EXPECT_EQ(frame.model, 111);
  frame.overSmallVideo = true;
  EXPECT_EQ(view->OpenContextMenu({10, 10}), nullptr);
}

TEST_F(ScreenShareView, TheScreenToolNeedsTheOwnSharing) {
  view->RunCommand(View::kScreenTool);
  EXPECT_EQ(frame.log.back(), "message 提示 您没有进行屏幕共享，不能使用屏幕注释工具");
  EXPECT_FALSE(frame.toolOpen);
  frame.sharing = true;
  view->RunCommand(View::kScreenTool);
  EXPECT_TRUE(frame.toolOpen);
  view->RunCommand(View::kScreenTool);
  EXPECT_FALSE(frame.toolOpen);
}

TEST_F(ScreenShareView, RemoteControlButtonAndTheTextsSent) {
  QPushButton* button = view->Button(View::kRemoteControl);
  EXPECT_EQ(button->text(), QString::fromUtf8("申请远程控制"));
  choose("50%");
  // Closed gate: nothing is sent, a right release opens the menu.
  QTest::mouseClick(view->Viewer(), Qt::LeftButton, {}, QPoint(100, 50));
  QTest::mouseClick(view->Viewer(), Qt::RightButton, {}, QPoint(100, 50));
  EXPECT_TRUE(frame.log.empty());
  EXPECT_FALSE(view->Viewer()->MenuTexts().empty());
  button->click();
  EXPECT_EQ(frame.log.back(), "request alice");

  view->RemoteControlGranted("alice");
  EXPECT_EQ(button->text(), QString::fromUtf8("取消屏幕控制"));
  EXPECT_EQ(view->Zoom(), 1.0);
  choose("50%");
  frame.log.clear();
  QTest::mousePress(view->Viewer(), Qt::LeftButton, {}, QPoint(100, 50));
  QTest::mouseRelease(view->Viewer(), Qt::LeftButton, {}, QPoint(100, 50));
  QTest::keyClick(view->Viewer(), Qt::Key_Shift);
  QTest::keyPress(view->Viewer(), Qt::Key_Control);
  QTest::keyClick(view.get(), Qt::Key_A);  // over the view: sent once
  ASSERT_EQ(frame.log.size(), 5u);
  EXPECT_EQ(frame.log[0], "alice WM_LBD;200;100;1;0;");
  EXPECT_EQ(frame.log[1], "alice WM_LBU;200;100;0;0;");
  EXPECT_EQ(frame.log[2].rfind("alice WM_KD;17;1;1;", 0), 0u);
  EXPECT_EQ(frame.log[3].rfind("alice WM_KD;65;1;1;", 0), 0u);
  EXPECT_EQ(frame.log[4].rfind("alice WM_KU;65;0;1;", 0), 0u);
  // Open gate: a right release is sent and opens no menu.
  frame.log.clear();
  QTest::mouseClick(view->Viewer(), Qt::RightButton, {}, QPoint(10, 20));
  EXPECT_EQ(frame.log, (std::vector<std::string>{"alice WM_RBD;20;40;2;0;", "alice WM_RBU;20;40;0;0;"}));
  // At fit the point scales by picture over viewer size.
  choose("自适应");
  frame.log.clear();
  const QSize v = viewer().size();
  const QPointF middle(v.width() / 2, v.height() / 2);
  QMouseEvent move(QEvent::MouseMove, middle, view->Viewer()->mapToGlobal(middle), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(view->Viewer(), &move);
  ASSERT_FALSE(frame.log.empty());
  EXPECT_EQ(frame.log.back(), "alice WM_MM;" + std::to_string(v.width() / 2 * 1920 / v.width()) + ";" +
                                  std::to_string(v.height() / 2 * 1080 / v.height()) + ";0;0;");
  // Another member's screen shown: the gate closes.
  view->Viewer()->SetDisplayedUser("bob");
  frame.log.clear();
  QTest::mouseClick(view->Viewer(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(frame.log.empty());
  // Cancelled: phase 4, nothing more is sent.
  view->Viewer()->SetDisplayedUser("alice");
  button->click();
  EXPECT_EQ(frame.log.back(), "cancel");
  EXPECT_EQ(button->text(), QString::fromUtf8("申请远程控制"));
  frame.log.clear();
  QTest::mouseClick(view->Viewer(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(frame.log.empty());
  // The stream's end hides the viewer; with no screen there is nothing to ask.
  view->ResetViewer();
  EXPECT_FALSE(view->Viewer()->isVisible());
  EXPECT_FALSE(button->isEnabled());
}

}  // namespace
