// The main window's video windows on Qt's offscreen platform: the panes of
// every split, the tab's title and the code remembered, model 110, closed
// and re-docked panes, full screen, the second-monitor command on one
// screen, the context menu, drag and swap, and the local camera bar. Each
// layout is grabbed to PNG with a colour of its own in every window.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "client/controls/CQuickList.h"
#include "client/core/MeetingDispatcher.h"
#include "client/protocol/VideoLayout.h"
#include "client/shell/CLocalVideoView.h"
#include "client/shell/CVideoChoiceDlg.h"
#include "client/shell/CVideoConferenceVideoView.h"
#include "client/shell/CVideoDlg.h"
#include "client/shell/FrameFixture.h"
#include "common/records/ProtocolRecords.h"
#include "render/VideoWidget.h"
#include "support/BuildPath.h"

namespace {

void Grab(QWidget& widget, const std::string& name) {
  const std::filesystem::path dir = ARTIFACT_DIR;
  std::filesystem::create_directories(dir);
  QApplication::processEvents();
  EXPECT_TRUE(widget.grab().save(QString::fromStdString((dir / (name + ".png")).string())));
}

struct VideoFixture : FrameFixture {
  std::unique_ptr<CVideoConferenceMainFrame> frame;

  void SetUp() override {
    FrameFixture::SetUp();
    if (HasFatalFailure()) return;
    frame = Frame();
    // The windows open through the meeting's own dispatcher; two cameras on.
    frame->SetVideoHooks({.openUserVideo = {},
                          .camerasOn =
                              [] {
                                return std::vector<std::string>{"0002甲", "0003乙"};
                              },
                          .isMember = {},
                          .markSubtitle = {},
                          .members = {}});
    frame->resize(1600, 900);
    frame->show();
    ASSERT_TRUE(Pump([&] { return frame->isVisible(); }));
  }
  CVideoDlg& Dialog() { return *frame->VideoView()->Dialog(); }
  // Whom every window shows.
  std::vector<std::string> Users() const {
    std::vector<std::string> users;
    for (int i = 0; i < frame->VideoWindowCount(); ++i) users.push_back(frame->VideoWindowUser(i));
    return users;
  }
};

TEST_F(VideoFixture, EverySplitPlacesItsPanesAndHidesTheRest) {
  PaintVideoWindows(*frame);
  for (const videolayout::SplitCommand& s : videolayout::Splits()) {
    ASSERT_TRUE(frame->RunCommand(s.command)) << s.command;
    EXPECT_EQ(frame->VideoView()->PaneCount(), s.panes);
    EXPECT_EQ(frame->Tabs()->tabText(0).toStdString(), s.title);
    EXPECT_EQ(frame->Tabs()->currentIndex(), 0);
    EXPECT_EQ(frame->Layouts().ActiveLayout(), s.code);
    const auto rects = videolayout::LayoutPanes(s.panes, Dialog().width(), Dialog().height());
    for (int slot = 0; slot < videolayout::kVideoViewWindows; ++slot) {
      QWidget* w = Dialog().Window(slot);
      if (slot < s.panes) {
        const videolayout::Rect& r = rects[static_cast<size_t>(slot)];
        EXPECT_EQ(w->geometry(), CVideoDlg::PictureRect(QRect(r.x, r.y, r.width, r.height)))
            << s.panes << " slot " << slot;
        EXPECT_TRUE(w->isVisible()) << s.panes << " slot " << slot;
      } else {
        EXPECT_TRUE(w->isHidden()) << s.panes << " slot " << slot;
      }
    }
    EXPECT_TRUE(Dialog().Control(videolayout::kHiddenFrameControl)->isHidden());
    Grab(*frame, "video-split-" + std::to_string(s.panes));
  }
  // The same split again moves nothing; the toolbar runs the splits too.
  const int applied = frame->VideoView()->LayoutsApplied();
  frame->RunCommand(videolayout::cmd::kSplit25);
  EXPECT_EQ(frame->VideoView()->LayoutsApplied(), applied);
  frame->VideoView()->ToolBar()->findChild<QToolButton*>("32783")->click();
  EXPECT_EQ(frame->VideoView()->PaneCount(), 4);
  EXPECT_EQ(frame->VideoView()->ToolBar()->findChildren<QToolButton*>(QRegularExpression("^\\d+$")).size(),
            17);
  // Other tabs report their codes when they become active.
  frame->RunCommand(videolayout::cmd::kWhiteboard);
  EXPECT_EQ(frame->Layouts().ActiveLayout(), 0);
  frame->RunCommand(videolayout::cmd::kScreenShareView);
  EXPECT_EQ(frame->Layouts().ActiveLayout(), 9);
}

// The central view as a user meets it: every split's panes drawn apart,
// each picture inside its pane's border above its caption, the caption
// naming the member shown or marking the pane empty, and the toolbar and
// the menu marking the split the tab names.
struct FirstTrialVideoView : VideoFixture {
  static std::filesystem::path Artifacts() {
    return std::filesystem::path(ARTIFACT_DIR).parent_path() / "first-trial";
  }
};

TEST_F(FirstTrialVideoView, EverySplitDrawsItsPanesApartCaptionedAndMarked) {
  frame->ContextCommandOnVideo(3, "0002甲");
  frame->ContextCommandOnVideo(4, "0003乙");
  ASSERT_EQ(frame->VideoWindowUser(3), "0002甲");
  PaintVideoWindows(*frame);
  QToolBar* bar = frame->VideoView()->ToolBar();
  for (const videolayout::SplitCommand& s : videolayout::Splits()) {
    ASSERT_TRUE(frame->RunCommand(s.command)) << s.command;
    const auto rects = videolayout::LayoutPanes(s.panes, Dialog().width(), Dialog().height());
    ASSERT_EQ(Dialog().Panes().size(), rects.size());
    for (size_t slot = 0; slot < rects.size(); ++slot) {
      const QRect pane(rects[slot].x, rects[slot].y, rects[slot].width, rects[slot].height);
      EXPECT_EQ(Dialog().Panes()[slot], pane);
      const QRect picture = Dialog().Window(static_cast<int>(slot))->geometry();
      // Inside the border, the caption strip below it.
      EXPECT_EQ(picture, pane.adjusted(CVideoDlg::kBorder, CVideoDlg::kBorder, -CVideoDlg::kBorder,
                                       -CVideoDlg::kBorder - CVideoDlg::kCaptionHeight))
          << s.panes << " slot " << slot;
      for (size_t other = 0; other < slot; ++other)
        EXPECT_FALSE(
            picture.adjusted(-1, -1, 1, 1).intersects(Dialog().Window(static_cast<int>(other))->geometry()))
            << s.panes << ": pictures " << other << " and " << slot << " touch";
      const std::string user = slot == 0 ? "0002甲" : slot == 1 ? "0003乙" : CVideoDlg::kEmptyPane;
      EXPECT_EQ(Dialog().Caption(static_cast<int>(slot)).toStdString(),
                std::to_string(slot + 1) + "  " + user);
    }
    // One split button pressed, the one of this split; one split ticked.
    std::vector<std::string> pressed;
    for (const auto& b : CVideoConferenceVideoView::kButtons)
      if (auto* button = bar->findChild<QToolButton*>(QString::number(b.command));
          button && button->isChecked())
        pressed.push_back(b.caption);
    EXPECT_EQ(pressed, std::vector<std::string>{std::to_string(s.panes)});
    frame->RefreshCommandStates();
    for (const videolayout::SplitCommand& other : videolayout::Splits())
      EXPECT_EQ(frame->CommandAction(other.command)->isChecked(), other.panes == s.panes)
          << s.panes << " " << other.command;
    // The picture: a grey border between two panes, the caption strip
    // below the first picture.
    QApplication::processEvents();
    const QImage image = Dialog().grab().toImage();
    const QRect first = Dialog().Panes()[0];
    EXPECT_EQ(image.pixelColor(first.center().x(), first.top()), QColor(70, 70, 70)) << s.panes;
    EXPECT_EQ(image.pixelColor(first.center().x(), first.bottom() - CVideoDlg::kBorder - 1),
              QColor(32, 32, 40))
        << s.panes;
    if (s.panes == 1 || s.panes == 4 || s.panes == 9 || s.panes == 16) {
      std::filesystem::create_directories(Artifacts());
      EXPECT_TRUE(frame->grab().save(QString::fromStdString(
          (Artifacts() / ("view-" + std::to_string(s.panes) + "-panes.png")).string())));
    }
  }
  // The toolbar's own click marks its split; a click on the active one
  // leaves the mark.
  bar->findChild<QToolButton*>("32783")->click();
  EXPECT_TRUE(bar->findChild<QToolButton*>("32783")->isChecked());
  bar->findChild<QToolButton*>("32783")->click();
  EXPECT_TRUE(bar->findChild<QToolButton*>("32783")->isChecked());
  EXPECT_FALSE(bar->findChild<QToolButton*>("32782")->isChecked());
}

TEST_F(VideoFixture, ModelsHideDocksAndRedockingKeepsTheirPlaces) {
  const int all[] = {
      CVideoConferenceMainFrame::kTextPane,         CVideoConferenceMainFrame::kLocalVideoPane,
      CVideoConferenceMainFrame::kUserInfoPane,     CVideoConferenceMainFrame::kUserControlPane,
      CVideoConferenceMainFrame::kRemoteVideoPane1, CVideoConferenceMainFrame::kRemoteVideoPane2,
      CVideoConferenceMainFrame::kRemoteVideoPane3};
  frame->ApplyLayoutModel(110);
  for (int id : all) EXPECT_TRUE(frame->Pane(id)->isHidden()) << id;
  EXPECT_EQ(frame->Tabs()->currentIndex(), 3);  // the whiteboard
  Grab(*frame, "video-model-110");

  // Closing twice changes the state once; re-docking puts every pane back.
  MeetingState& state = frame->Core().State();
  frame->RunCommand(videolayout::cmd::kCloseVideoWindow);
  EXPECT_FALSE(state.SmallVideoOpen());
  EXPECT_EQ(state.VideoWindowCursor(), 3);
  state.SetVideoWindowCursor(5);
  frame->RunCommand(videolayout::cmd::kCloseVideoWindow);
  EXPECT_EQ(state.VideoWindowCursor(), 5);
  frame->RunCommand(videolayout::cmd::kOpenVideoWindow);
  EXPECT_TRUE(state.SmallVideoOpen());
  EXPECT_EQ(state.VideoWindowCursor(), 0);
  ASSERT_TRUE(Pump([&] {
    for (int id : all)
      if (!frame->Pane(id)->isVisible()) return false;
    return true;
  }));
  const auto area = [&](int id) { return frame->dockWidgetArea(frame->Pane(id)); };
  EXPECT_EQ(area(CVideoConferenceMainFrame::kTextPane), Qt::BottomDockWidgetArea);
  for (int id : {CVideoConferenceMainFrame::kLocalVideoPane, CVideoConferenceMainFrame::kUserInfoPane,
                 CVideoConferenceMainFrame::kUserControlPane})
    EXPECT_EQ(area(id), Qt::LeftDockWidgetArea) << id;
  for (int id : {CVideoConferenceMainFrame::kRemoteVideoPane1, CVideoConferenceMainFrame::kRemoteVideoPane2,
                 CVideoConferenceMainFrame::kRemoteVideoPane3})
    EXPECT_EQ(area(id), Qt::RightDockWidgetArea) << id;
  const auto top = [&](int id) { return frame->Pane(id)->geometry().top(); };
  EXPECT_LT(top(CVideoConferenceMainFrame::kLocalVideoPane),
            top(CVideoConferenceMainFrame::kUserControlPane));
  EXPECT_LT(top(CVideoConferenceMainFrame::kUserControlPane), top(CVideoConferenceMainFrame::kUserInfoPane));
  EXPECT_LT(top(CVideoConferenceMainFrame::kRemoteVideoPane1),
            top(CVideoConferenceMainFrame::kRemoteVideoPane2));
  EXPECT_LT(top(CVideoConferenceMainFrame::kRemoteVideoPane2),
            top(CVideoConferenceMainFrame::kRemoteVideoPane3));

  // The text pane alone, then model 105: four panes, no small windows.
  frame->RunCommand(videolayout::cmd::kCloseTextPane);
  EXPECT_FALSE(state.TextPaneOpen());
  frame->RunCommand(videolayout::cmd::kOpenTextPane);
  EXPECT_TRUE(state.TextPaneOpen());
  EXPECT_EQ(area(CVideoConferenceMainFrame::kTextPane), Qt::BottomDockWidgetArea);
  frame->ApplyLayoutModel(105);
  EXPECT_EQ(frame->VideoView()->PaneCount(), 4);
  EXPECT_FALSE(state.SmallVideoOpen());
  EXPECT_FALSE(state.TextPaneOpen());
  PaintVideoWindows(*frame);
  Grab(*frame, "video-model-105");
}

TEST_F(VideoFixture, TheScreenViewScrollsBackWhenPanesCloseAVideoGoesFullScreenAndModelsShowIt) {
  struct CountingView : CVideoConferenceMainFrame::ScreenView {
    int resets = 0;
    void ShowScreen(ScreenSize, ScreenSize) override {}
    void ResetScroll() override { ++resets; }
  } view;
  frame->SetScreenView(&view);
  namespace cmd = videolayout::cmd;
  // In order, from the small windows and the text pane open.
  const struct {
    const char* step;
    std::function<void()> run;
    int resets;
  } steps[] = {
      {"small windows closed", [&] { frame->RunCommand(cmd::kCloseVideoWindow); }, 1},
      {"closed again", [&] { frame->RunCommand(cmd::kCloseVideoWindow); }, 0},
      {"text pane closed", [&] { frame->RunCommand(cmd::kCloseTextPane); }, 1},
      {"model 115", [&] { frame->ApplyLayoutModel(115); }, 1},
      {"model 114, small windows closed", [&] { frame->ApplyLayoutModel(114); }, 1},
      {"model 104: small windows closed twice", [&] { frame->ApplyLayoutModel(104); }, 2},
      {"a video full screen", [&] { frame->EnterFullScreen(frame->VideoWindow(3)); }, 1},
      {"split 4", [&] { frame->RunCommand(cmd::kSplit4); }, 0},
  };
  for (const auto& s : steps) {
    const int before = view.resets;
    s.run();
    EXPECT_EQ(view.resets - before, s.resets) << s.step;
  }
  frame->RestoreFullScreenVideo();
  frame->SetScreenView(nullptr);
}

TEST_F(VideoFixture, AVideoGoesFullScreenAndComesBack) {
  frame->RunCommand(videolayout::cmd::kSplit4);
  QWidget* window = frame->VideoWindow(4);
  const QRect placed = window->geometry();
  frame->OnVideoDoubleClick(4);
  ASSERT_EQ(frame->FullScreenVideo(), window);
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(window->geometry(), window->screen()->geometry());
  // A double click anywhere puts it back and enlarges nothing else.
  frame->OnVideoDoubleClick(5);
  EXPECT_EQ(frame->FullScreenVideo(), nullptr);
  EXPECT_FALSE(window->isWindow());
  EXPECT_EQ(window->geometry(), placed);
  EXPECT_FALSE(frame->VideoWindow(5)->isWindow());

  // ESC puts a full-screen video back too.
  frame->EnterFullScreen(frame->VideoWindow(0));
  ASSERT_NE(frame->FullScreenVideo(), nullptr);
  frame->RunCommand(8888);
  EXPECT_EQ(frame->FullScreenVideo(), nullptr);

  // With the whiteboard active a pane of the view does not go full screen.
  frame->RunCommand(videolayout::cmd::kWhiteboard);
  frame->OnVideoDoubleClick(4);
  EXPECT_EQ(frame->FullScreenVideo(), nullptr);

  // ESC taken by another program: the warning, and the window stays.
  frame->SetEscHotKeyTaken(true);
  frame->EnterFullScreen(window);
  EXPECT_EQ(frame->FullScreenVideo(), nullptr);
  EXPECT_FALSE(window->isWindow());

  // One screen: the second-monitor command says so and changes nothing.
  prompter.SetDefaultAnswer(true);
  frame->RunCommand(videolayout::cmd::kDualScreen);
  ASSERT_TRUE(Pump([&] { return prompter.LastText() == "经检测只接入了单台显示器，不能使用双屏显示"; }));
  EXPECT_FALSE(frame->DualScreen());
  EXPECT_FALSE(Dialog().isWindow());
}

TEST_F(VideoFixture, TheContextMenuAndADropActOnTheirWindows) {
  frame->RunCommand(videolayout::cmd::kSplit9);
  QMenu* menu = frame->ShowVideoContextMenu(5, frame->mapToGlobal(QPoint(700, 400)));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(frame->VideoMenuTexts(),
            (std::vector<std::string>{"0002甲", "0003乙", "本地视频", "关闭视频", "字幕显示", "录制远程视频",
                                      "远程云台控制", "单路视频全屏", "分屏视频全屏"}));
  EXPECT_EQ(menu->actions().size(), 9);
  menu->findChild<QAction*>("9013")->trigger();  // "0003乙"
  menu->hide();
  EXPECT_EQ(frame->VideoWindowUser(5), "0003乙");
  EXPECT_EQ(frame->Core().State().VideoWindowsOf("0003乙"), std::vector<int>{5});
  auto before = Users();
  frame->OnVideoContextCommand(9012 + 40);  // no such item
  EXPECT_EQ(Users(), before);

  // A small window takes the name as its caption and gives it back on close.
  frame->ShowVideoContextMenu(1, QPoint(10, 10))->hide();
  EXPECT_EQ(frame->VideoMenuTexts().back(), "单路视频全屏");  // on a small pane
  frame->OnVideoContextCommand(9012);
  EXPECT_EQ(frame->Pane(CVideoConferenceMainFrame::kRemoteVideoPane2)->windowTitle(), "0002甲");

  // Window 5's subtitle mark: the menu ticks it then.
  frame->ContextCommandOnVideo(5, "0003乙");
  auto subtitleItem = [&](int window) {
    QMenu* m = frame->ShowVideoContextMenu(window, QPoint(10, 10));
    m->hide();
    for (QAction* a : m->actions())
      if (a->text() == "字幕显示") return a->isChecked();
    return false;
  };
  EXPECT_FALSE(subtitleItem(5));
  frame->ContextCommandOnVideo(5, "字幕显示");
  EXPECT_TRUE(subtitleItem(5));
  EXPECT_FALSE(subtitleItem(1));

  // Dragging window 5 onto window 1 swaps the two, their subtitle marks
  // too; onto itself nothing.
  before = Users();
  frame->OnVideoDrop(1);  // no drag started: nothing
  EXPECT_EQ(Users(), before);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(frame->VideoWindow(5), &press);
  frame->OnVideoDrop(5);
  EXPECT_EQ(Users(), before);
  QApplication::sendEvent(frame->VideoWindow(5), &press);
  frame->OnVideoDrop(1);
  EXPECT_EQ(frame->VideoWindowUser(1), "0003乙");
  EXPECT_EQ(frame->VideoWindowUser(5), "0002甲");
  EXPECT_EQ(frame->Pane(CVideoConferenceMainFrame::kRemoteVideoPane2)->windowTitle(), "0003乙");
  EXPECT_TRUE(subtitleItem(1));
  EXPECT_FALSE(subtitleItem(5));

  // A closed window is black, not the last picture it showed.
  PaintVideoWindows(*frame);
  const auto centre = [&](int window) {
    QWidget* w = frame->VideoWindow(window);
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  };
  ASSERT_NE(centre(5), QColor(Qt::black));
  frame->ContextCommandOnVideo(5, "关闭视频");
  EXPECT_EQ(frame->VideoWindowUser(5), "");
  EXPECT_EQ(centre(5), QColor(Qt::black));
  EXPECT_NE(centre(1), QColor(Qt::black));
}

TEST_F(VideoFixture, TheChairmansRecordsReachTheWindowsThroughTheDispatcher) {
  MeetingState& state = frame->Core().State();
  state.InsertMember({"0001ann", {1, 0, 0, 0, 0, 1, 1, 0}});  // the chairman
  state.InsertMember({"0002bob", {}});
  const auto deliver = [&](ControlType type, const std::function<void(ControlPacket&)>& fill) {
    ControlPacket p(type);
    p.room = static_cast<uint8_t>(state.Room());
    SetName(p.nameB, "0001ann");
    fill(p);
    frame->Core().Dispatcher().OnControlPacket(reinterpret_cast<const uint8_t*>(&p), sizeof p);
  };
  const auto layout = [&](int code, uint8_t panes) {
    deliver(ControlType::ViewSync, [&](ControlPacket& p) {
      p.p40 = static_cast<uint8_t>(code);
      p.flagA = panes;
    });
  };
  layout(3, 11);  // four panes, the small windows and the text pane open
  EXPECT_EQ(frame->VideoView()->PaneCount(), 4);
  EXPECT_EQ(frame->Tabs()->currentIndex(), 0);
  EXPECT_TRUE(state.SmallVideoOpen());
  EXPECT_TRUE(state.TextPaneOpen());
  layout(0, 0xFF);  // the whiteboard
  EXPECT_EQ(frame->Tabs()->currentIndex(), 3);
  layout(105, 0xFF);  // model 105: four panes alone
  EXPECT_EQ(frame->Tabs()->currentIndex(), 0);
  EXPECT_FALSE(state.SmallVideoOpen());
  EXPECT_FALSE(state.TextPaneOpen());
  layout(4, 0xFF);
  EXPECT_EQ(frame->VideoView()->PaneCount(), 1);
  // A member's layout record changes nothing.
  deliver(ControlType::ViewSync, [](ControlPacket& p) {
    p.p40 = 5;
    SetName(p.nameB, "0002bob");
  });
  EXPECT_EQ(frame->VideoView()->PaneCount(), 1);

  // The switched video fills the slot the chairman names; the small
  // windows take the name as their caption while open.
  deliver(ControlType::VideoSlotSync, [](ControlPacket& p) {
    SetName(p.nameB, "0002bob");
    p.p41 = 1;
    p.p43 = 3;
  });
  EXPECT_EQ(frame->VideoWindowUser(3), "0002bob");
  EXPECT_EQ(state.MembersWithCameraOn(), std::vector<std::string>{"0002bob"});
  layout(125, 1);  // the small windows open again
  ASSERT_TRUE(state.SmallVideoOpen());
  deliver(ControlType::VideoSlotSync, [](ControlPacket& p) {
    SetName(p.nameB, "0002bob");
    p.p41 = 1;
    p.p43 = 2;
  });
  EXPECT_EQ(frame->VideoWindowUser(2), "0002bob");
  EXPECT_EQ(frame->Pane(CVideoConferenceMainFrame::kRemoteVideoPane3)->windowTitle(), "0002bob");
  frame->ContextCommandOnVideo(2, "关闭视频");
  EXPECT_EQ(frame->VideoWindowUser(2), "");
  EXPECT_EQ(frame->Pane(CVideoConferenceMainFrame::kRemoteVideoPane3)->windowTitle(), "远程视频3");
  PaintVideoWindows(*frame);
  Grab(*frame, "video-dispatcher-layout");
}

struct RecordingPtz : CLocalVideoView::Ptz {
  std::vector<std::pair<int, bool>> commands;
  void Command(int command, bool start) override { commands.emplace_back(command, start); }
};

TEST_F(VideoFixture, TheCameraBarStartsAndStopsMovementsAndMovesThePicture) {
  CLocalVideoView& view = *frame->LocalVideoView();
  RecordingPtz ptz;
  view.SetPtz(&ptz);
  EXPECT_FALSE(view.IsPtzBarShown());
  view.resize(352, 311);
  EXPECT_EQ(view.Picture()->geometry(), QRect(0, 0, 352, 311));
  frame->RunCommand(32928);
  EXPECT_TRUE(view.IsPtzBarShown());
  EXPECT_TRUE(frame->CommandAction(32928)->isChecked());
  const int bar = view.ToolBar()->height();
  EXPECT_EQ(view.Picture()->geometry(), QRect(0, bar, 352, 311 - bar));
  view.ToolBar()->findChild<QAction*>("32922")->trigger();  // up
  view.ToolBar()->findChild<QAction*>("32771")->trigger();  // left: the stop
  EXPECT_EQ(ptz.commands, (std::vector<std::pair<int, bool>>{{1, true}, {3, false}}));
  EXPECT_FALSE(view.MovementToggle());
  Grab(*frame, "video-camera-bar");
}

TEST_F(VideoFixture, TheModelDialogAppliesAndOnlyAChairmanSynchronises) {
  QDialog* dialog = frame->OnLayoutSelect();
  ASSERT_TRUE(Pump([&] { return dialog->isVisible(); }));
  Grab(*dialog, "video-dialog-243");
  QPointer<QDialog> guard(dialog);
  dialog->findChild<QRadioButton*>("1189")->setChecked(true);  // four panes
  dialog->findChild<QPushButton*>("1196")->click();            // a member may not synchronise
  EXPECT_EQ(prompter.LastText(), "不是主席权限，不能进行布局同步");
  EXPECT_TRUE(dialog->isVisible());
  dialog->findChild<QPushButton*>("1")->click();
  ASSERT_TRUE(Pump([&] { return !guard; }));
  EXPECT_EQ(frame->VideoView()->PaneCount(), 4);
  EXPECT_EQ(frame->Layouts().LayoutModel(), 105);
  EXPECT_FALSE(frame->Core().State().SmallVideoOpen());  // only this window changed
}

TEST_F(VideoFixture, TheTransferListsOthersAndAsksBeforeHandingOver) {
  std::vector<videodialogs::MemberRow> members = {{"bob", false}, {"0002甲", false}, {"0003乙", true}};
  frame->SetVideoHooks(
      {.openUserVideo = {}, .camerasOn = {}, .isMember = {}, .markSubtitle = {}, .members = [&] {
         return members;
       }});
  frame->Core().State().SetChairmanFlag(true);
  prompter.Hold(true);
  QPointer<QDialog> dialog = frame->OnChairmanTurn();
  auto* list = dialog->findChild<QTableWidget*>("1102");
  ASSERT_EQ(list->rowCount(), 1);  // neither the user nor an announced entry
  EXPECT_EQ(list->item(0, 0)->text(), "0002甲");
  Grab(*dialog, "video-dialog-315");
  dialog->findChild<QPushButton*>("1")->click();
  EXPECT_EQ(prompter.LastText(), "请先在列表中选择一个用户");
  prompter.Release();
  EXPECT_TRUE(dialog);
  list->selectRow(0);
  prompter.QueueAnswer(false);
  dialog->findChild<QPushButton*>("1")->click();
  EXPECT_EQ(prompter.LastText(), videodialogs::TransferQuestion("0002甲"));
  prompter.Release();
  ASSERT_TRUE(Pump([&] { return !dialog; }));  // No closes it too, nothing handed over
  EXPECT_TRUE(frame->Core().State().IsChairman());
}

// --- The selection and polling dialogs ------------------------------------------------

// Members with a camera; `mic` those of them with a microphone too.
void AddMembers(MeetingState& state, const std::vector<std::string>& names, bool mic = true) {
  for (const std::string& n : names) {
    UserListEntry e{n, {}};
    e.state[MemberByte::CameraOk] = 1;
    e.state[MemberByte::MicrophoneOk] = mic ? 1 : 0;
    state.InsertMember(e);
  }
}

template <typename Dialog>
Dialog* Opened(QDialog* dialog) {
  EXPECT_TRUE(Pump([&] { return dialog->isVisible(); }));
  return static_cast<Dialog*>(dialog);
}

void Check(QTableWidget* list, const std::vector<int>& rows, bool on = true) {
  for (int row : rows) list->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

TEST_F(VideoFixture, TheSelectionShowsUpTo25MembersInTheSplitThatFitsThem) {
  MeetingState& state = frame->Core().State();
  std::vector<std::string> names;
  for (int i = 1; i <= 26; ++i) names.push_back((i < 10 ? "0" : "") + std::to_string(i) + "m");
  AddMembers(state, names);
  state.InsertMember({"27nocamera", {}});
  QPointer<QDialog> dialog = frame->OnChairmanVideo();
  auto* d = Opened<CChairManVideoDlg>(dialog);
  QTableWidget* list = d->List();
  ASSERT_EQ(list->rowCount(), 26);             // no camera, no row
  EXPECT_EQ(list->item(0, 0)->text(), "26m");  // the member list reversed
  auto* ok = d->findChild<QPushButton*>("1234");
  ok->click();
  EXPECT_EQ(prompter.LastText(), "只有主席才有该权限");
  state.SetChairmanFlag(true);
  ok->click();
  EXPECT_EQ(prompter.LastText(), "请选择用户");
  d->findChild<QCheckBox*>("1238")->setChecked(true);
  ok->click();
  EXPECT_EQ(prompter.LastText(), "选择用户数量需要小于25，大于25请用轮巡方式");
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  Grab(*dialog, "video-dialog-282");
  Check(list, {0}, false);  // 25 are accepted
  ok->click();
  ASSERT_TRUE(Pump([&] { return !dialog; }));
  EXPECT_TRUE(frame->SelectionRunning());
  EXPECT_FALSE(frame->PollingRunning());
  EXPECT_EQ(frame->VideoView()->PaneCount(), 25);
  EXPECT_EQ(frame->VideoWindowUser(3), "01m");
  EXPECT_EQ(frame->VideoWindowUser(27), "25m");
  PaintVideoWindows(*frame);
  Grab(*frame, "video-selection-25");

  // Opened again: the choice kept, "确定" off while the selection runs;
  // "停止" closes its windows.
  dialog = frame->OnChairmanVideo();
  d = Opened<CChairManVideoDlg>(dialog);
  EXPECT_EQ(d->List()->item(0, 0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(d->List()->item(1, 0)->checkState(), Qt::Checked);
  EXPECT_FALSE(d->findChild<QPushButton*>("1234")->isEnabled());
  d->findChild<QPushButton*>("1235")->click();
  ASSERT_TRUE(Pump([&] { return !dialog; }));
  EXPECT_FALSE(frame->SelectionRunning());
  EXPECT_EQ(frame->VideoWindowUser(3), "");
  EXPECT_EQ(frame->VideoWindowUser(27), "");
  // "停止" with nothing running leaves the dialog open.
  dialog = frame->OnChairmanVideo();
  Opened<CChairManVideoDlg>(dialog)->findChild<QPushButton*>("1235")->click();
  QApplication::processEvents();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  dialog->reject();
}

TEST_F(VideoFixture, APollingOfTwoRotatesEverySecond) {
  MeetingState& state = frame->Core().State();
  state.SetChairmanFlag(true);
  AddMembers(state, {"01a", "02b", "03c"});
  QPointer<QDialog> dialog = frame->OnTurnVideo();
  auto* d = Opened<CTurnVideoDlg>(dialog);
  auto* start = d->findChild<QPushButton*>("1105");
  Check(d->List(), {0});
  start->click();
  EXPECT_EQ(prompter.LastText(), "选择视频轮巡的用户数需要大于2");
  Check(d->List(), {1});  // two are accepted
  d->findChild<QComboBox*>("1021")->setCurrentIndex(0);
  d->findChild<QCheckBox*>("1099")->setChecked(true);
  start->click();
  EXPECT_EQ(prompter.LastText(), "不轮巡第一个窗口必须轮巡的数量大于1");
  ASSERT_TRUE(dialog);
  Grab(*dialog, "video-dialog-207");
  d->findChild<QCheckBox*>("1099")->setChecked(false);
  d->findChild<QLineEdit*>("1106")->setText("1");
  start->click();
  ASSERT_TRUE(Pump([&] { return !dialog; }));
  ASSERT_TRUE(frame->PollingRunning());
  EXPECT_EQ(frame->VideoView()->PaneCount(), 1);
  // Window 3 shows the two in turn, a step a second.
  const std::string first = frame->VideoWindowUser(3);
  ASSERT_TRUE(first == "02b" || first == "03c") << first;
  const std::string second = first == "02b" ? "03c" : "02b";
  ASSERT_TRUE(Pump([&] { return frame->VideoWindowUser(3) == second; }, 5000ms));
  ASSERT_TRUE(Pump([&] { return frame->VideoWindowUser(3) == first; }, 5000ms));

  dialog = frame->OnTurnVideo();
  d = Opened<CTurnVideoDlg>(dialog);
  EXPECT_FALSE(d->findChild<QPushButton*>("1105")->isEnabled());
  EXPECT_EQ(d->findChild<QLineEdit*>("1106")->text(), "1");
  d->findChild<QPushButton*>("1078")->click();
  ASSERT_TRUE(Pump([&] { return !dialog; }));
  EXPECT_FALSE(frame->PollingRunning());
  EXPECT_EQ(frame->VideoWindowUser(3), "");
}

TEST_F(VideoFixture, TheQuickDialogMarksAtMostThreeAndThenSelects) {
  MeetingState& state = frame->Core().State();
  AddMembers(state, {"01a", "03c", "04d", "05e"});
  AddMembers(state, {"02b"}, false);  // no microphone
  QPointer<QDialog> dialog = frame->OnTurnVideoFast();
  auto* d = Opened<CTurnVideoFastDlg>(dialog);
  const auto row = [&](const std::string& name) {
    for (size_t i = 0; i < d->Copy().size(); ++i)
      if (d->Copy()[i].name == name) return static_cast<int>(i);
    return -1;
  };
  CQuickList* marks = d->Marks();
  ASSERT_EQ(marks->ItemCount(), 5);
  EXPECT_EQ(marks->GetCellInfo(row("01a"), 0).text, "01a.................");
  EXPECT_FALSE(marks->GetCellInfo(row("02b"), 1).showCheckBox);
  EXPECT_TRUE(marks->GetCellInfo(row("02b"), 2).showCheckBox);
  d->ToggleMark(row("02b"), 1);  // cannot be marked
  EXPECT_FALSE(d->Copy()[static_cast<size_t>(row("02b"))].state[MemberByte::Audio]);
  auto* start = d->findChild<QPushButton*>("1105");
  start->click();
  EXPECT_EQ(prompter.LastText(), "只有主席才有该权限");
  ASSERT_TRUE(dialog);
  state.SetChairmanFlag(true);
  for (const char* n : {"01a", "03c", "04d", "05e"}) d->ToggleMark(row(n), 1);
  EXPECT_TRUE(marks->GetCellInfo(row("05e"), 1).checked);
  Grab(*dialog, "video-dialog-314");
  start->click();  // four audio marks: refused, closed, nothing changed
  EXPECT_EQ(prompter.LastText(), "多于同步3路音视频，请自行手动设置");
  ASSERT_TRUE(Pump([&] { return !dialog; }));
  for (const char* n : {"01a", "03c", "04d", "05e"})
    EXPECT_EQ(state.MemberByte(n, MemberByte::Audio), 0) << n;

  dialog = frame->OnTurnVideoFast();
  d = Opened<CTurnVideoFastDlg>(dialog);
  d->ToggleMark(row("01a"), 1);
  d->ToggleMark(row("02b"), 2);
  auto* mode = d->findChild<QComboBox*>("1239");
  mode->setCurrentIndex(1);  // no polling: a selection
  EXPECT_FALSE(d->findChild<QComboBox*>("1021")->isEnabled());
  EXPECT_FALSE(d->findChild<QLineEdit*>("1106")->isEnabled());
  Check(d->List(), {0, 1});
  d->findChild<QPushButton*>("1105")->click();
  ASSERT_TRUE(Pump([&] { return !dialog; }));
  EXPECT_EQ(state.MemberByte("01a", MemberByte::Audio), 1);
  EXPECT_TRUE(state.IsSubscribed(Subscription::Audio, "01a"));
  EXPECT_EQ(state.MemberByte("02b", MemberByte::Video), 1);
  EXPECT_TRUE(frame->SelectionRunning());
  EXPECT_EQ(frame->VideoView()->PaneCount(), 2);

  // Opened again while the selection runs: no start, polling off.
  dialog = frame->OnTurnVideoFast();
  d = Opened<CTurnVideoFastDlg>(dialog);
  EXPECT_FALSE(d->findChild<QPushButton*>("1105")->isEnabled());
  EXPECT_EQ(d->findChild<QComboBox*>("1239")->currentIndex(), 1);
  d->findChild<QPushButton*>("1078")->click();
  ASSERT_TRUE(Pump([&] { return !dialog; }));
  EXPECT_FALSE(frame->SelectionRunning());
}

}  // namespace
