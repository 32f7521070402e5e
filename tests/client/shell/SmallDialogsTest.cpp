// The small dialogs offscreen: the stopwatch on a tick of the test's own,
// the go-to-page box, the waiting box, the message box and the about box;
// and the main window's side: 1245, 1247, the about box and the stopwatch
// commands, the waiting-room approval under its state rule with the
// dispatcher's end record. Each dialog is grabbed.
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "client/media/video/MediaHost.h"
#include "client/shell/CAnswerWaitingRoomDlg.h"
#include "client/shell/CSmallDialogs.h"
#include "client/shell/FrameFixture.h"

namespace {

struct SmallDialogsTest : FrameFixture {
  static void Click(QWidget* dialog, const char* id) {
    auto* b = dialog->findChild<QPushButton*>(id);
    ASSERT_TRUE(b) << id;
    QTest::mouseClick(b, Qt::LeftButton);
  }
};

TEST_F(SmallDialogsTest, TheStopwatchCountsItsTicksAndResetKeepsItRunning) {
  std::vector<bool> ticker;
  CTimerControl watch(nullptr, [&](bool run) { ticker.push_back(run); });
  watch.show();
  EXPECT_EQ(watch.Shown(), "00:00:00");
  auto* startPause = watch.findChild<QPushButton*>("1000");
  watch.OnTick();  // not running: nothing
  EXPECT_EQ(watch.Seconds(), 0);
  Click(&watch, "1000");
  EXPECT_TRUE(watch.Running());
  EXPECT_EQ(startPause->text(), "暂停");
  for (int i = 0; i < 3725; ++i) watch.OnTick();
  EXPECT_EQ(watch.Shown(), "01:02:05");
  ExpectGrabbed(&watch, "stopwatch");
  Click(&watch, "1078");
  EXPECT_EQ(watch.Shown(), "00:00:00");
  EXPECT_TRUE(watch.Running());
  watch.OnTick();
  EXPECT_EQ(watch.Shown(), "00:00:01");
  Click(&watch, "1000");
  EXPECT_FALSE(watch.Running());
  EXPECT_EQ(startPause->text(), "开始");
  watch.OnTick();
  EXPECT_EQ(watch.Shown(), "00:00:01");
  EXPECT_EQ(ticker, (std::vector<bool>{true, false}));
  Click(&watch, "1026");
  EXPECT_FALSE(watch.isVisible());
}

TEST_F(SmallDialogsTest, TheGoToPageBoxReadsTheLeadingDigits) {
  const struct {
    const char* typed;
    int page;
  } cases[] = {{"12a", 12}, {"a12", 0}, {"", 0}, {"7", 7}};
  for (const auto& c : cases) {
    CTurnToPageDlg dlg;
    dlg.show();
    dlg.Edit()->setText(c.typed);
    if (c.page == 12) ExpectGrabbed(&dlg, "go_to_page");
    Click(&dlg, "1000");
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.typed;
    EXPECT_EQ(dlg.Page(), c.page) << c.typed;
  }
}

TEST_F(SmallDialogsTest, TheWaitingBoxEndsWithOkOnlyWhenAdmitted) {
  const struct {
    const char* what;
    std::function<void(CWaitingDlg&)> act;
    int result;
  } cases[] = {
      {"admitted", [](CWaitingDlg& d) { d.OnAdmitted(); }, QDialog::Accepted},
      {"refused", [](CWaitingDlg& d) { d.OnRefused(); }, QDialog::Rejected},
      {"cancel", [](CWaitingDlg& d) { Click(&d, "2"); }, QDialog::Rejected},
      {"closed", [](CWaitingDlg& d) { d.close(); }, QDialog::Rejected},
  };
  for (const auto& c : cases) {
    CWaitingDlg dlg;
    dlg.show();
    EXPECT_FALSE(dlg.findChild<QPushButton*>("1")->isVisible()) << "hidden";
    c.act(dlg);
    EXPECT_EQ(dlg.result(), c.result) << c.what;
  }
}

TEST_F(SmallDialogsTest, TheMessageBoxAndTheAboutBoxShowTheirTexts) {
  CMessageBoxEx box;
  box.SetText("标题", "<b>文字</b>");
  box.show();
  EXPECT_EQ(box.windowTitle(), "标题");
  EXPECT_EQ(box.Text()->text(), "<b>文字</b>");
  EXPECT_EQ(box.Text()->textFormat(), Qt::PlainText);
  ExpectGrabbed(&box, "message_box");
  Click(&box, "1");
  EXPECT_EQ(box.result(), QDialog::Accepted);

  CAboutDlg about;
  about.show();
  EXPECT_EQ(about.windowTitle(), "关于");
  bool product = false;
  for (QLabel* l : about.findChildren<QLabel*>()) product |= l->text() == "Tandora多媒体视频会议系统";
  EXPECT_TRUE(product);
  ExpectGrabbed(&about, "about_dialog");
}

TEST_F(SmallDialogsTest, TheWindowShowsItsBoxesProgressAboutAndStopwatch) {
  auto frame = Frame();
  window.Post(wm::kShowMessageBox, 0, 0, std::string("修改成功"));
  window.Post(wm::kShowMessageBox, 0, 0, MessageBoxText{"摄像头", "打不开"});
  ASSERT_TRUE(Pump([&] { return frame->MessageBoxes().size() == 2; }));
  EXPECT_EQ(frame->MessageBoxes()[0]->windowTitle(), "提示");
  EXPECT_EQ(frame->MessageBoxes()[0]->Text()->text(), "修改成功");
  EXPECT_EQ(frame->MessageBoxes()[1]->windowTitle(), "摄像头");
  Click(frame->MessageBoxes()[0], "1");
  EXPECT_EQ(frame->MessageBoxes().size(), 1u);

  window.Post(wm::kShowProgress);
  ASSERT_TRUE(Pump([&] { return frame->Progress() && frame->Progress()->isVisible(); }));
  CGrogDlg* progress = frame->Progress();
  progress->Bar()->setValue(40);
  ExpectGrabbed(progress, "progress");
  progress->hide();
  window.Post(wm::kShowProgress);
  ASSERT_TRUE(Pump([&] { return progress->isVisible(); }));
  EXPECT_EQ(frame->Progress(), progress) << "made once";

  EXPECT_TRUE(frame->RunCommand(32897));
  ASSERT_TRUE(frame->findChild<CAboutDlg*>());
  EXPECT_TRUE(frame->findChild<CAboutDlg*>()->isVisible());
  EXPECT_TRUE(frame->RunCommand(33127));
  CTimerControl* watch = frame->Stopwatch();
  ASSERT_TRUE(watch && watch->isVisible());
  Click(watch, "1026");
  EXPECT_FALSE(watch->isVisible());
  EXPECT_TRUE(frame->RunCommand(33127));
  EXPECT_EQ(frame->Stopwatch(), watch);
  EXPECT_TRUE(watch->isVisible());
}

TEST_F(SmallDialogsTest, TheApprovalOpensForTheChairmanOfAWaitingRoomAndFollowsTheEndRecord) {
  struct Case {
    const char* mode;
    bool chairman, opens;
  } cases[] = {{"3", true, true}, {"2", true, true}, {"1", true, false}, {"3", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.chairman ? " chairman" : " member"));
    CVideoConferenceMainFrame::Login login;
    login.roomName = "审批会议室";
    login.roomAccessMode = c.mode;
    auto frame = std::make_unique<CVideoConferenceMainFrame>(
        CVideoConferenceMainFrame::Parts{window, Settings(), log, prompter}, login,
        Screen(24, QSize(1920, 1080)));
    frame->Core().State().SetChairmanFlag(c.chairman);
    EXPECT_EQ(frame->RunCommand(33146), c.opens);
    if (!c.opens) continue;
    CAnswerWaitingRoomDlg* dlg = frame->WaitingRoomDialog();
    ASSERT_TRUE(dlg);
    frame->Core().State().AddWaiting({"bob", 1});
    frame->Core().State().AddWaiting({"carol", 1});
    frame->WaitingListReady();
    ASSERT_EQ(dlg->List()->count(), 2);
    EXPECT_EQ(dlg->List()->item(1)->text(), "carol");
    if (std::string(c.mode) == "3") ExpectGrabbed(dlg, "waiting_room_approval");
    // Closed, the window forgets it: a later end record shows nothing.
    dlg->close();
    ASSERT_TRUE(Pump([&] { return !frame->WaitingRoomDialog(); }));
    frame->WaitingListReady();
    EXPECT_FALSE(frame->WaitingRoomDialog());
  }
}

}  // namespace
