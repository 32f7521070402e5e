// The main window's video windows and layouts: the views in the panes and
// the video tab, the split commands and the codes they tell the room, the
// window-layout models, closing and re-docking the panes, a video or the
// whole window full screen, the second monitor, the mouse on the video
// windows (full screen, drag and swap, the context menu) and the polling.
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

#include "client/core/MeetingDispatcher.h"
#include "client/protocol/VideoLayout.h"
#include "client/protocol/VideoWindowRules.h"
#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "client/shell/CChairmanTurnDlg.h"
#include "client/shell/CLocalVideoView.h"
#include "client/shell/CModelSelDlg.h"
#include "client/shell/CVideoChoiceDlg.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/CVideoConferenceVideoView.h"
#include "client/shell/CVideoDlg.h"
#include "client/shell/CVideoView.h"
#include "client/shell/ProgramMedia.h"
#include "render/VideoWidget.h"
#include "ui/MessageWindow.h"
#include "ui/Prompter.h"

namespace {

using videolayout::SplitCommand;
namespace cmd = videolayout::cmd;

constexpr char kEscTaken[] = "全屏退出的ESC的热键已经被其他程序占用，全屏模式不能使用";
constexpr char kDualScreenQuestion[] =
    "当设置为双屏幕显示布局后，系统将会议操作区和视频区分别显示在两个显示设备上，这种显示方式的实现需要支持双"
    "屏显示"
    "的显示卡和两台独立的显示设备（显示器、投影仪或电视机等）。是否需要设置双屏幕显示？";
constexpr char kSingleMonitor[] = "经检测只接入了单台显示器，不能使用双屏显示";

// The toolbar's split buttons and the split commands they run.
constexpr std::pair<int, int> kToolbarSplits[] = {
    {32782, cmd::kSplit1},  {33791, cmd::kSplit2},  {32783, cmd::kSplit4},
    {32784, cmd::kSplit6},  {32785, cmd::kSplit8},  {32787, cmd::kSplit9},
    {32794, cmd::kSplit12}, {32786, cmd::kSplit16}, {32788, cmd::kSplit25}};

// The meeting tabs' indexes.
constexpr int kVideoTab = 0, kScreenShareTab = 1, kCobrowseTab = 2, kWhiteboardTab = 3;

}  // namespace

void CVideoConferenceMainFrame::createVideoViews() {
  // The panes' views: the own camera and three remote videos.
  const auto replace = [this](int id, CPaneView* view) {
    QDockWidget* dock = Pane(id);
    QWidget* old = dock->widget();
    view->setObjectName(QString::number(id) + "View");
    dock->setWidget(view);
    delete old;
  };
  m_localView = new CLocalVideoView;
  replace(kLocalVideoPane, m_localView);
  const int remote[] = {kRemoteVideoPane1, kRemoteVideoPane2, kRemoteVideoPane3};
  for (int i = 0; i < videowindows::kSmallWindows; ++i) {
    m_remoteViews[i] = new CVideoView;
    replace(remote[i], m_remoteViews[i]);
    m_videoWindows.push_back(m_remoteViews[i]->Picture());
  }
  // The video tab's view; its windows follow the small ones in slot order.
  m_videoView = static_cast<CVideoConferenceVideoView*>(m_tabs->widget(kVideoTab));
  m_videoView->SetCommandHandler([this](int id) { onVideoToolbar(id); });
  m_videoView->SetEscapeHandler([this] { ExitFullScreenLayout(); });
  for (int slot = 0; slot < videolayout::kVideoViewWindows; ++slot)
    m_videoWindows.push_back(m_videoView->Dialog()->Window(slot));
  for (QWidget* w : m_videoWindows) w->installEventFilter(this);
  // Each pane of the view is captioned with the member its window shows.
  m_videoView->Dialog()->SetCaptionSource(
      [this](int slot) { return VideoWindowUser(slot + videowindows::kSmallWindows); });
  SetVideoHooks({});
  m_videoView->Dialog()->installEventFilter(this);

  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { onTabActivated(index); });
  registerVideoCommands();
}

void CVideoConferenceMainFrame::registerVideoCommands() {
  for (const SplitCommand& s : videolayout::Splits()) {
    SetCommandHandler(s.command, [this, &s] { OnVideoSplit(s.panes); });
    SetCommandHandler(s.fullScreenCommand, [this, &s] {
      OnVideoSplit(s.panes);
      if (!m_dualScreen) EnterFullScreen(m_videoView->Dialog());
    });
  }
  SetCommandHandler(cmd::kWhiteboard, [this] { m_tabs->setCurrentIndex(kWhiteboardTab); });
  SetCommandHandler(cmd::kCobrowse, [this] { m_tabs->setCurrentIndex(kCobrowseTab); });
  SetCommandHandler(cmd::kScreenShareView, [this] { m_tabs->setCurrentIndex(kScreenShareTab); });
  SetCommandHandler(cmd::kCloseVideoWindow, [this] { OnCloseVideoWindow(); });
  SetCommandHandler(cmd::kOpenVideoWindow, [this] { OnOpenVideoWindow(); });
  SetCommandHandler(cmd::kCloseTextPane, [this] { OnCloseTextPane(); });
  SetCommandHandler(cmd::kOpenTextPane, [this] { OnOpenTextPane(); });
  SetCommandHandler(cmd::kWhiteboardFullScreen, [this] {
    ApplyLayoutModel(110);
    SyncLayoutModel(110);
  });
  SetCommandHandler(cmd::kDualScreen, [this] { OnDualScreenLayout(); });
  SetCommandHandler(cmd::kLayoutSelect, [this] { OnLayoutSelect(); });
  SetCommandHandler(Command::ChairmanTurn, [this] { OnChairmanTurn(); });
  SetCommandHandler(Command::UnsyncedVideoSwitch, [this] { OnChairmanVideo(); });
  SetCommandHandler(Command::VideoPolling, [this] { OnTurnVideo(); });
  SetCommandHandler(Command::QuickSetupMode, [this] { OnTurnVideoFast(); });
  SetCommandHandler(Command::LocalPtzControl, [this] {  // the local camera bar
    m_localView->ShowPtzBar(!m_localView->IsPtzBarShown());
    RefreshCommandStates();
  });
  // ESC: a video shown full screen goes back, the window leaves its
  // full-screen layout (unless a later part handles ESC itself).
  if (m_commandHandlers.find(8888) == m_commandHandlers.end())
    SetCommandHandler(Command::Escape, [this] { ExitFullScreenLayout(); });

  m_window.On(wm::kApplyLayoutModel, [this](ui::Message& m) {
    ApplyLayoutModel(static_cast<int>(m.wParam));
    return intptr_t{1};
  });
  m_window.On(wm::kChairmanSplitSync, [this](ui::Message&) {
    OnChairmanSplitSync();
    return intptr_t{1};
  });
  SetTimerOwner(kPollingTimer, [this] { ShowNextPollingGroup(); });
}

void CVideoConferenceMainFrame::onVideoToolbar(int id) {
  for (auto [button, command] : kToolbarSplits)
    if (button == id) {
      RunCommand(command);
      return;
    }
  switch (id) {
    case 33787:
      RunCommand(cmd::kLayoutSelect);
      return;
    case 33785:
      RunCommand(Core().State().SmallVideoOpen() ? cmd::kCloseVideoWindow : cmd::kOpenVideoWindow);
      return;
    case 33786:
      RunCommand(Core().State().TextPaneOpen() ? cmd::kCloseTextPane : cmd::kOpenTextPane);
      return;
    case 33789:
      RunCommand(Command::BannerSettings);  // the banner
      return;
    case 33790:
      RunCommand(Command::VideoPolling);  // the polling
      return;
    case 33792:
      RunCommand(cmd::kDualScreen);
      return;
    case 33788:
      if (!m_dualScreen) EnterFullScreen(m_videoView->Dialog());
      return;
    default:
      return;  // 33782 and 33784 do nothing
  }
}

// --- Splits and codes -----------------------------------------------------------

LayoutSync::Facts CVideoConferenceMainFrame::layoutFacts() const {
  return {.chairman = m_core && m_core->State().IsChairman(),
          .conferenceMode = m_conferenceMode,
          .pollingRunning = PollingRunning(),
          .splitScreenSync = m_core && m_core->State().SplitScreenSync()};
}

void CVideoConferenceMainFrame::OnVideoSplit(int panes) {
  const SplitCommand* s = videolayout::SplitByPanes(panes);
  if (!s) return;
  m_videoView->RequestLayout(panes);
  m_tabs->setTabText(kVideoTab, QString::fromUtf8(s->title));
  m_tabs->setCurrentIndex(kVideoTab);  // reports the new count's code when it activates
  SyncActiveLayout(s->code);
  RefreshCommandStates();  // the menu ticks the active split
}

void CVideoConferenceMainFrame::onTabActivated(int index) {
  if (const std::optional<int> code = tabLayoutCode(index)) SyncActiveLayout(*code);
}

int CVideoConferenceMainFrame::ShownLayoutCode() const {
  return tabLayoutCode(m_tabs ? m_tabs->currentIndex() : kVideoTab).value_or(2);
}

std::optional<int> CVideoConferenceMainFrame::tabLayoutCode(int index) const {
  std::optional<int> code;
  switch (index) {
    case kVideoTab:
      if (m_videoView) code = videolayout::ViewCode(m_videoView->PaneCount());
      break;
    case kScreenShareTab:
      code = videolayout::kCodeScreenShare;
      break;
    case kCobrowseTab:
      code = videolayout::kCodeCobrowse;
      break;
    case kWhiteboardTab:
      code = videolayout::kCodeWhiteboard;
      break;
    default:
      break;
  }
  return code;
}

void CVideoConferenceMainFrame::SyncActiveLayout(int code) {
  if (m_layoutSync.SyncActiveLayout(code, layoutFacts())) m_core->SendViewSync(code);
}

void CVideoConferenceMainFrame::SyncLayoutModel(int model) {
  if (m_layoutSync.SyncLayoutModel(model, layoutFacts())) m_core->SendViewSync(model);
}

void CVideoConferenceMainFrame::RunWindowCommand(int command) { RunCommand(command); }

void CVideoConferenceMainFrame::ApplyLayoutModel(int model) {
  for (int step : videolayout::LayoutModelSteps(model)) {
    switch (step) {
      case videolayout::kHideSidePanes:
        for (int id : {kTextPane, kLocalVideoPane, kUserInfoPane, kUserControlPane}) Pane(id)->hide();
        break;
      case videolayout::kHideRemotePanes:
        for (int id : {kRemoteVideoPane1, kRemoteVideoPane2, kRemoteVideoPane3}) Pane(id)->hide();
        break;
      case videolayout::kResetScreenView:
        ResetScreenViewScroll();
        break;
      default:
        RunCommand(step);
        break;
    }
  }
}

// --- Panes ------------------------------------------------------------------------

void CVideoConferenceMainFrame::sendPaneState(bool videoPanes) {
  if (!m_core->State().IsChairman()) return;
  if (m_conferenceMode == 1)
    m_core->SendViewSync(videolayout::kCodePaneState);
  else if (videoPanes)
    m_core->SendViewSync(videolayout::kCodeVideoPanes);
}

void CVideoConferenceMainFrame::OnCloseVideoWindow() {
  MeetingState& state = m_core->State();
  if (!state.SmallVideoOpen()) return;
  for (int id : {kRemoteVideoPane1, kRemoteVideoPane2, kRemoteVideoPane3}) Pane(id)->close();
  ResetScreenViewScroll();
  state.SetSmallVideoOpen(false);
  state.SetVideoWindowCursor(videowindows::kSmallWindows);
  sendPaneState(true);
}

void CVideoConferenceMainFrame::OnCloseTextPane() {
  MeetingState& state = m_core->State();
  if (!state.TextPaneOpen()) return;
  Pane(kTextPane)->close();
  ResetScreenViewScroll();
  state.SetTextPaneOpen(false);
  sendPaneState(false);
}

void CVideoConferenceMainFrame::dockPanes(bool text, bool remote) {
  // Docked again in this order, so that each keeps its place: the text
  // pane at the bottom, the left column, the remote column on the right.
  QSize screen = m_display.screenSize.value_or(QSize(1920, 1080));
  if (!m_display.screenSize)
    if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
  const videolayout::DockSizes z = videolayout::RecreatedDockSizes(screen.width(), screen.height());
  const auto redock = [this](int id, Qt::DockWidgetArea area) {
    QDockWidget* d = Pane(id);
    removeDockWidget(d);
    addDockWidget(area, d);
    d->show();
    return d;
  };
  if (text) resizeDocks({redock(kTextPane, Qt::BottomDockWidgetArea)}, {200}, Qt::Vertical);
  QDockWidget* local = redock(kLocalVideoPane, Qt::LeftDockWidgetArea);
  QDockWidget* info = Pane(kUserInfoPane);
  QDockWidget* control = Pane(kUserControlPane);
  for (QDockWidget* d : {info, control}) removeDockWidget(d);
  splitDockWidget(local, info, Qt::Vertical);
  splitDockWidget(local, control, Qt::Vertical);
  info->show();
  control->show();
  resizeDocks({local}, {z.paneWidth}, Qt::Horizontal);
  resizeDocks({local, control, info}, {z.localVideo, z.userControl, z.userInfo}, Qt::Vertical);
  if (remote) {
    QDockWidget* r1 = redock(kRemoteVideoPane1, Qt::RightDockWidgetArea);
    QDockWidget* r2 = Pane(kRemoteVideoPane2);
    QDockWidget* r3 = Pane(kRemoteVideoPane3);
    for (QDockWidget* d : {r2, r3}) removeDockWidget(d);
    splitDockWidget(r1, r3, Qt::Vertical);
    splitDockWidget(r1, r2, Qt::Vertical);
    r2->show();
    r3->show();
    resizeDocks({r1}, {z.remoteWidth}, Qt::Horizontal);
    resizeDocks({r1, r2, r3}, {z.remoteHeight, z.remoteHeight, z.remoteHeight}, Qt::Vertical);
  }
}

void CVideoConferenceMainFrame::OnOpenVideoWindow() {
  MeetingState& state = m_core->State();
  if (state.SmallVideoOpen()) return;
  dockPanes(state.TextPaneOpen(), true);
  state.SetSmallVideoOpen(true);
  state.SetVideoWindowCursor(0);
  sendPaneState(true);
}

void CVideoConferenceMainFrame::OnOpenTextPane() {
  MeetingState& state = m_core->State();
  if (state.TextPaneOpen()) return;
  dockPanes(true, state.SmallVideoOpen());
  state.SetTextPaneOpen(true);
  sendPaneState(false);
}

// --- Dialogs ------------------------------------------------------------------------

QDialog* CVideoConferenceMainFrame::OnLayoutSelect() {
  auto* dialog = new CModelSelDlg(m_prompter,
                                  {.isChairman = [this] { return m_core->State().IsChairman(); },
                                   .apply =
                                       [this](int model) {
                                         ApplyLayoutModel(model);
                                         SyncLayoutModel(model);
                                       },
                                   .applyAndSync =
                                       [this](int model) {
                                         ApplyLayoutModel(model);
                                         if (m_layoutSync.SyncLayoutModelNow(model))
                                           m_core->SendViewSync(model);
                                       }},
                                  this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

QDialog* CVideoConferenceMainFrame::OnChairmanTurn() {
  auto* dialog = new CChairmanTurnDlg(
      m_videoHooks.members(), m_userName, m_prompter,
      [this](const std::string& name) {
        // The grant (byte 41 = 1) and the end of the own role, told to
        // every member.
        m_core->Dispatcher().GrantChairman(name);
        m_isChairman = 0;
        RefreshCommandStates();
      },
      this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

namespace {

QDialog* OpenDialog(QDialog* dialog) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

}  // namespace

QDialog* CVideoConferenceMainFrame::OnChairmanVideo() {
  return OpenDialog(new CChairManVideoDlg(*this, m_prompter, this));
}

QDialog* CVideoConferenceMainFrame::OnTurnVideo() {
  return OpenDialog(new CTurnVideoDlg(*this, m_prompter, this));
}

QDialog* CVideoConferenceMainFrame::OnTurnVideoFast() {
  return OpenDialog(new CTurnVideoFastDlg(*this, m_prompter, this));
}

// --- Full screen -------------------------------------------------------------------

void CVideoConferenceMainFrame::EnterFullScreen(QWidget* window) {
  if (m_escHotKeyTaken) {
    ShowNotice(kEscTaken);
    return;
  }
  if (!window || m_isFullScreen || m_fullScreenVideo.window) return;
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  m_fullScreenVideo = {window, window->parentWidget(), window->geometry()};
  window->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  if (screen) window->setGeometry(screen->geometry());
  window->show();
  window->raise();
  ResetScreenViewScroll();
}

bool CVideoConferenceMainFrame::RestoreFullScreenVideo() {
  QWidget* window = m_fullScreenVideo.window;
  if (!window) return false;
  window->hide();
  window->setParent(m_fullScreenVideo.parent, Qt::Widget);
  window->setGeometry(m_fullScreenVideo.rect);
  window->show();
  m_fullScreenVideo = {};
  if (window == m_videoView->Dialog())
    m_videoView->SetDialogDetached(false);
  else
    m_videoView->ApplyLayout();  // a pane of the view goes back where its layout puts it
  return true;
}

void CVideoConferenceMainFrame::OnFullScreenLayout() {
  if (m_escHotKeyTaken) {
    ShowNotice(kEscTaken);
    return;
  }
  if (m_isFullScreen) return;
  m_savedPlacement = saveGeometry();
  statusBar()->hide();
  m_isFullScreen = true;
  showFullScreen();
}

void CVideoConferenceMainFrame::ExitFullScreenLayout() {
  RestoreFullScreenVideo();
  if (!m_isFullScreen) return;
  m_isFullScreen = false;
  statusBar()->show();
  showNormal();
  restoreGeometry(m_savedPlacement);
}

void CVideoConferenceMainFrame::OnDualScreenLayout() {
  CVideoDlg* dialog = m_videoView->Dialog();
  if (m_dualScreen) {
    dialog->hide();
    dialog->setParent(m_videoView, Qt::Widget);
    m_dualScreen = false;
    m_videoView->SetDialogDetached(false);
    m_videoView->ApplyLayout();
    dialog->show();
    RefreshCommandStates();
    return;
  }
  m_prompter.Ask("提示", kDualScreenQuestion, [this, dialog = QPointer<CVideoDlg>(dialog)](bool yes) {
    if (!yes || !dialog) return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto primary =
        static_cast<size_t>(std::max<qsizetype>(0, screens.indexOf(QGuiApplication::primaryScreen())));
    const auto second = videolayout::FirstSecondaryScreen(static_cast<size_t>(screens.size()), primary);
    if (!second) {
      m_prompter.Inform("提示", kSingleMonitor);
      return;
    }
    m_dualScreen = true;
    dialog->hide();
    m_videoView->SetDialogDetached(true);
    dialog->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    // Its screen first: a second X screen is a desktop of its own, which a
    // geometry alone does not reach.
    QScreen* target = screens[static_cast<qsizetype>(*second)];
    dialog->setScreen(target);
    dialog->setGeometry(target->geometry());
    m_videoView->ApplyLayout();  // twelve panes too
    dialog->show();
    RefreshCommandStates();
  });
}

// --- Windows and their users -------------------------------------------------------------

QWidget* CVideoConferenceMainFrame::VideoWindow(int index) const {
  if (index == MeetingState::kPipWindow) return m_pipWindow;
  return index >= 0 && index < static_cast<int>(m_videoWindows.size()) ? m_videoWindows[index] : nullptr;
}

int CVideoConferenceMainFrame::VideoWindowIndex(const QObject* window) const {
  for (size_t i = 0; i < m_videoWindows.size(); ++i)
    if (m_videoWindows[i] == window) return static_cast<int>(i);
  return -1;
}

std::string CVideoConferenceMainFrame::VideoWindowUser(int index) const {
  const auto bound = m_core->State().VideoWindow(index);
  return bound && bound->enabled ? bound->user : std::string();
}

void CVideoConferenceMainFrame::SetVideoHooks(VideoHooks hooks) {
  // The meeting's own answers where the caller gives none.
  MeetingDispatcher& dispatcher = m_core->Dispatcher();
  const MeetingState& state = m_core->State();
  if (!hooks.openUserVideo)
    hooks.openUserVideo = [&dispatcher](int window, const std::string& text) {
      dispatcher.OpenUserVideo(window, text);
    };
  if (!hooks.camerasOn) hooks.camerasOn = [&state] { return state.MembersWithCameraOn(); };
  if (!hooks.isMember)
    hooks.isMember = [&state](const std::string& name) { return state.FindMember(name).has_value(); };
  if (!hooks.markSubtitle)
    hooks.markSubtitle = [&dispatcher](int window, const std::string& user) {
      dispatcher.MarkVideoSubtitle(window, user, true);
    };
  if (!hooks.members)
    hooks.members = [&state] {
      std::vector<videodialogs::MemberRow> rows;
      for (const UserListEntry& e : state.Members())
        rows.push_back({e.name, e.state[MemberByte::Announced] != 0});
      return rows;
    };
  m_videoHooks = std::move(hooks);
}

void CVideoConferenceMainFrame::ShowVideoWindow(int slot, const std::string& title) {
  SetRemoteVideoTitle(slot, title);
  // The window's decoder draws the member it shows (the local pane shows
  // the own camera).
  auto* picture = dynamic_cast<render::VideoWidget*>(VideoWindow(slot));
  if (picture && title != videowindows::kLocalVideo)
    m_programMedia->OpenWindow(slot, title, picture->Surface());
  if (QWidget* w = VideoWindow(slot)) w->update();
  m_videoView->Dialog()->update();  // the pane's caption
}

void CVideoConferenceMainFrame::CloseVideoWindow(int slot) {
  m_programMedia->CloseWindow(slot);
  SetRemoteVideoTitle(slot, videowindows::kCloseVideo);
  // A closed window shows no one, not the last picture of whom it showed.
  if (auto* picture = dynamic_cast<render::VideoWidget*>(VideoWindow(slot))) picture->Clear();
  m_videoView->Dialog()->update();
}

void CVideoConferenceMainFrame::ActivateVideoView() { m_tabs->setCurrentIndex(kVideoTab); }

void CVideoConferenceMainFrame::ResetRemoteVideoTitles() {
  for (int i = 0; i < videowindows::kSmallWindows; ++i) SetRemoteVideoTitle(i, videowindows::kCloseVideo);
}

void CVideoConferenceMainFrame::VideoWindowCommand(int slot, const std::string& command) {
  if (command == videowindows::kSingleFullScreen) EnterFullScreen(VideoWindow(slot));
  if (command == videowindows::kSplitFullScreen && !m_dualScreen) EnterFullScreen(m_videoView->Dialog());
  if (command == videowindows::kRemotePtz) ShowPtzControl(VideoWindowUser(slot));
}

void CVideoConferenceMainFrame::SetRemoteVideoTitle(int index, const std::string& text) {
  if (index < 0 || index >= videowindows::kSmallWindows) return;
  const int ids[] = {kRemoteVideoPane1, kRemoteVideoPane2, kRemoteVideoPane3};
  QDockWidget* dock = Pane(ids[index]);
  if (auto title = videowindows::SmallWindowTitle(index, text, dock->windowTitle().toStdString()))
    dock->setWindowTitle(QString::fromStdString(*title));
}

void CVideoConferenceMainFrame::ContextCommandOnVideo(int index, const std::string& text) {
  if (!VideoWindow(index)) return;
  m_videoHooks.openUserVideo(index, text);
}

// --- The mouse -------------------------------------------------------------------------

int CVideoConferenceMainFrame::videoWindowAt(const QPoint& global) const {
  for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget())
    if (const int i = VideoWindowIndex(w); i >= 0) return i;
  return -1;
}

bool CVideoConferenceMainFrame::videoActionsApply(int index) const {
  return index < videowindows::kSmallWindows || m_tabs->currentIndex() == kVideoTab;
}

bool CVideoConferenceMainFrame::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick)
    return QMainWindow::eventFilter(watched, event);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // Clicks on the dialog between the windows count for the dialog itself.
  const int index = VideoWindowIndex(watched);
  if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
    OnVideoDoubleClick(index);
    return true;
  }
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
    if (!m_fullScreenVideo.window && index >= 0) {
      m_dragSource = index;
      m_dragUser = VideoWindowUser(index);
    }
    return false;
  }
  if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
    OnVideoDrop(videoWindowAt(mouse->globalPosition().toPoint()));
    return false;
  }
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
    if (index >= 0) ShowVideoContextMenu(index, mouse->globalPosition().toPoint());
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void CVideoConferenceMainFrame::OnVideoDoubleClick(int index) {
  if (RestoreFullScreenVideo()) return;  // wherever the click was
  if (index < 0 || !videoActionsApply(index)) return;
  m_contextWindow = index;
  m_dragSource.reset();
  if (m_dualScreen) return;
  EnterFullScreen(SplitScreenSharing() ? m_videoView->Dialog() : VideoWindow(index));
}

void CVideoConferenceMainFrame::OnVideoDrop(int target) {
  const std::optional<int> source = m_dragSource;
  const std::string dragged = m_dragUser;
  m_dragSource.reset();  // the drop ends the drag
  m_dragUser.clear();
  const auto drop =
      videowindows::PlanDrop(source, dragged, target >= 0 ? std::optional(target) : std::nullopt, target >= 0,
                             VideoWindowUser(target));
  if (!drop) return;
  // The subtitle marks go with the videos.
  MeetingState& state = m_core->State();
  const auto subtitleOf = [&state](int window) {
    const auto bound = state.VideoWindow(window);
    return bound && bound->subtitle;
  };
  const bool sourceSubtitle = subtitleOf(drop->source), targetSubtitle = subtitleOf(drop->target);
  ContextCommandOnVideo(drop->target, drop->toTarget);
  ContextCommandOnVideo(drop->source, drop->toSource);
  state.UpdateVideoWindow(drop->target, [&](VideoWindowBinding& b) { b.subtitle = sourceSubtitle; });
  state.UpdateVideoWindow(drop->source, [&](VideoWindowBinding& b) { b.subtitle = targetSubtitle; });
  for (int i : {drop->source, drop->target}) VideoWindow(i)->update();
}

videowindows::MenuFacts CVideoConferenceMainFrame::menuFacts(int index) const {
  // A copy of what the menu shows: nothing stays locked while it is open.
  videowindows::MenuFacts f;
  f.camerasOn = m_videoHooks.camerasOn();
  f.hardwareDecoding = m_settings.GetHardwareAC();
  const auto bound = m_core->State().VideoWindow(index);
  f.subtitleShown = bound && bound->subtitle;
  f.remoteRecording = m_programMedia && m_programMedia->RemoteRecording(index);
  f.chairman = m_core->State().IsChairman();
  f.splitScreenSync = m_core->State().SplitScreenSync();
  f.fullScreenLayout = m_isFullScreen;
  f.onLargePane = index < videowindows::kSmallWindows;
  return f;
}

QMenu* CVideoConferenceMainFrame::ShowVideoContextMenu(int index, const QPoint& global) {
  if (!VideoWindow(index) || !videoActionsApply(index) || m_fullScreenVideo.window) return nullptr;
  if (m_dualScreen && index >= videowindows::kSmallWindows) return nullptr;
  m_contextWindow = index;
  const auto items = videowindows::VideoMenuItems(menuFacts(index));
  m_menuTexts.clear();
  if (!m_videoMenu) {
    m_videoMenu = new QMenu(this);
    m_videoMenu->setObjectName("videoMenu");
  }
  m_videoMenu->clear();
  for (size_t n = 0; n < items.size(); ++n) {
    QAction* a = m_videoMenu->addAction(QString::fromStdString(items[n].text));
    const int id = videowindows::kFirstMenuId + static_cast<int>(n);
    a->setObjectName(QString::number(id));
    a->setCheckable(items[n].checkable);
    a->setChecked(items[n].checked);
    connect(a, &QAction::triggered, this, [this, id] { OnVideoContextCommand(id); });
    m_menuTexts.push_back(items[n].text);
  }
  m_videoMenu->popup(global);
  return m_videoMenu;
}

void CVideoConferenceMainFrame::OnVideoContextCommand(int id) {
  const auto index = videowindows::MenuIndex(id, m_menuTexts.size());
  if (!index || !VideoWindow(m_contextWindow)) return;
  const std::string text = m_menuTexts[*index];
  if (text.empty()) return;
  MeetingState& state = m_core->State();
  if (state.IsChairman() && state.AutoVideoSync() && videowindows::SendsVideoSlotSync(text)) {
    state.SetNextVideoWindowSlot(m_contextWindow);
    m_core->SendVideoSlotSync(text);
  }
  ContextCommandOnVideo(m_contextWindow, text);
  VideoWindow(m_contextWindow)->update();
}

// --- Split-screen sharing and polling ----------------------------------------------------

void CVideoConferenceMainFrame::OnChairmanSplitSync() {
  if (!m_core->State().IsChairman()) return;
  m_tabs->setCurrentIndex(kVideoTab);
  m_layoutSync.RememberActiveLayout(2);
  m_core->SendViewSync(videolayout::kCodeScreenShare);
  m_core->State().SetSplitScreenSync(true);
  SetSplitScreenSharing(true);
}

void CVideoConferenceMainFrame::SetSplitScreenSharing(bool on) {
  MeetingState& state = m_core->State();
  const std::string own = m_userName;
  if (on) {
    state.SetSplitScreenSharing(true);
    // The sharer takes the split area from now on, also before anybody
    // watches: the room's watching starts only after this.
    if (m_screenCapture && m_screenCapture->Running()) m_screenCapture->Restart(ScreenCapture::kSplitWindow);
    const auto watched = state.Subscriptions(Subscription::Screen);
    if (!watched.empty() && watched.front() != own) {
      m_core->SendChairmanVideoSync(watched.front(), 4, 0);
      state.RemoveSubscription(Subscription::Screen, watched.front());
    }
    state.AddSubscription(Subscription::Screen, own);
    m_core->SendChairmanVideoSync(own, 4, 1);
    state.SetAutoVideoSync(false);
    // The room follows the chairman's split only; what it switched before
    // closes everywhere.
    m_core->Dispatcher().SetChairmanControlMode();
    m_core->Dispatcher().CloseAllRemoteVideos();
    m_core->SendResetRemoteVideos();
    m_settings.SetIsFPSend(1);
    PostSystemMessage("提示：已启用分屏屏幕共享方式，该方式分屏视频通过屏幕共享传输，请一直打开分屏图像");
  } else {
    state.RemoveSubscription(Subscription::Screen, own);
    m_core->SendChairmanVideoSync(own, 4, 0);
    state.SetAutoVideoSync(true);
    state.SetSplitScreenSharing(false);
    state.SetSplitScreenSync(false);
    if (m_screenCapture && m_screenCapture->Running()) m_screenCapture->Restart(ScreenCapture::kDesktop);
    m_core->SendViewSync(2);
    m_core->Dispatcher().CloseAllRemoteVideos();
    m_settings.SetIsFPSend(0);
    PostSystemMessage("提示：已关闭分屏屏幕共享方式,并同时关闭所有切换的视频");
  }
  RefreshCommandStates();
}

namespace {

// The polling's view of the window.
class FramePollingWindows : public PollingWindows {
 public:
  using ShowFn = std::function<void(int, const std::string&)>;
  FramePollingWindows(ConferenceCore& core, const CVideoConferenceMainFrame::VideoHooks& hooks, ShowFn show)
      : m_core(core), m_hooks(hooks), m_show(std::move(show)) {}
  bool IsPresent(const std::string& user) override { return m_hooks.isMember(user); }
  int WindowsShowing(const std::string& user) override {
    return static_cast<int>(m_core.State().DecodingWindowsOf(user).size());
  }
  void UnsubscribeVideo(const std::string& user) override { m_core.SendVideoUnsubscribe(user); }
  void Show(int window, const std::string& user) override {
    m_show(window, user);
    m_core.SendMediaSendSwitch(user, 2, 1);
  }
  void MarkSubtitle(int window, const std::string& user) override { m_hooks.markSubtitle(window, user); }

 private:
  ConferenceCore& m_core;
  const CVideoConferenceMainFrame::VideoHooks& m_hooks;
  ShowFn m_show;
};

}  // namespace

void CVideoConferenceMainFrame::StartPolling(std::vector<std::string> members, int perStep, bool skipFirst,
                                             int periodSeconds, bool subtitles) {
  m_polling.Start(std::move(members), videowindows::BuildPollingSlots(perStep, skipFirst ? 1 : 0));
  m_pollingSubtitles = subtitles;
  ShowNextPollingGroup();
  m_window.SetTimer(kPollingTimer, std::chrono::milliseconds(videowindows::PollingPeriodMs(periodSeconds)));
  if (m_core->State().IsChairman())
    PostSystemMessage(
        "注意：视频轮巡时，主席不能进行界面的同步操作，停止视频轮巡后，自动恢复主席的界面同步操作");
  OnVideoSplit(videolayout::PanesForCount(perStep));
}

void CVideoConferenceMainFrame::StopPolling() {
  if (!PollingRunning()) return;
  m_window.KillTimer(kPollingTimer);
  for (const VideoPolling::Slot& slot : m_polling.Slots())
    ContextCommandOnVideo(slot.window, videowindows::kCloseVideo);
  m_polling.Stop();
}

void CVideoConferenceMainFrame::StartSelection(std::vector<std::string> members, bool subtitles) {
  const int count = static_cast<int>(members.size());
  m_polling.Start(std::move(members), videowindows::BuildPollingSlots(count, 0));
  m_pollingSubtitles = subtitles;
  m_selectionRunning = true;
  FramePollingWindows windows(*m_core, m_videoHooks, [this](int window, const std::string& user) {
    ContextCommandOnVideo(window, user);
  });
  m_polling.ShowFirstGroup(windows, subtitles);
  OnVideoSplit(videolayout::PanesForCount(count));
}

void CVideoConferenceMainFrame::StopSelection() {
  if (!m_selectionRunning) return;
  for (const VideoPolling::Slot& slot : m_polling.Slots())
    ContextCommandOnVideo(slot.window, videowindows::kCloseVideo);
  m_polling.Stop();
  m_selectionRunning = false;
}

void CVideoConferenceMainFrame::ShowNextPollingGroup() {
  FramePollingWindows windows(*m_core, m_videoHooks, [this](int window, const std::string& user) {
    ContextCommandOnVideo(window, user);
  });
  m_polling.ShowNextGroup(windows, m_pollingSubtitles);
}
