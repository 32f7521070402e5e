// The main window itself: title, keep-awake, status bar, menus, the seven
// docking panes sized for the screen, the four meeting tabs with the
// restored tab, the hot keys and the window state kept between runs.
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include "client/settings/CClientSettings.h"
#include "client/shell/CPaneView.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/CVideoConferenceVideoView.h"
#include "common/util/AtomicFile.h"
#include "common/util/CIniFile.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "ui/GlobalHotKey.h"
#include "ui/KeepAwake.h"

namespace {

// The font families of the status bar and the texts, the first one found wins.
const QStringList kFontFamilies = {"SimSun", "Noto Sans CJK SC", "WenQuanYi Micro Hei"};

// The skins by type; the start-up always loads type 1.
const char* const kSkins[] = {"Office2007.qss", "Vista.qss",  "WinXP.Royale.qss",
                              "WinXP.Luna.qss", "iTunes.qss", "Le5.qss"};

// The four meeting tabs: object name and title (five trailing blanks).
struct TabInfo {
  const char* name;
  const char* title;
};
constexpr TabInfo kTabs[] = {{"CVideoConferenceVideoView", "视频九分屏     "},
                             {"CVideoConferenceScreenShareView", "屏幕共享     "},
                             {"CVideoConferenceCobroView", "Cobro协同浏览     "},
                             {"CVideoConferenceOfficeView", "电子白板     "}};

}  // namespace

void CVideoConferenceMainFrame::createWindow() {
  setWindowTitle(QString::fromStdString(
      FrameTitle(ReadClientVersion(ProgramFolder::ResolveResource("ClientVersion.xml")), m_roomName)));
  setWindowIcon(ProgramIcon());
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
  // Awake while the window lives.
  m_keepAwake = std::make_unique<ui::KeepAwake>("Tandora", "视频会议进行中", this);
  loadSkin(1);
  createStatusBar();
  createMenus();
  createPanes();
  createChat();
  createMemberViews();
  createTabs();
  createVideoViews();
  registerHotKeys();
  registerMessages();
  registerRequestMessages();
  registerMeetingCommands();
  registerLocalSettings();
}

void CVideoConferenceMainFrame::loadSkin(int type) {
  if (type < 0 || type >= static_cast<int>(std::size(kSkins))) return;
  QFile sheet(QString::fromStdString(ProgramFolder::ResolveResource(std::string("Styles/") + kSkins[type])));
  if (!sheet.open(QIODevice::ReadOnly)) {
    m_log.Write("没有找到界面样式: %s", sheet.fileName().toStdString());
    return;
  }
  setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

void CVideoConferenceMainFrame::createStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QString::number(0xE801));
  QFont font;
  font.setFamilies(kFontFamilies);
  font.setPixelSize(12);
  font.setWeight(QFont::Light);
  bar->setFont(font);
  for (const StatusPane& pane : kStatusPanes) {
    auto* label = new QLabel(bar);
    label->setObjectName(QString::number(pane.id));
    label->setFont(font);
    // The last pane takes what the others leave; it is the only one that
    // may cut its text on a narrow screen.
    const bool last = &pane == &kStatusPanes.back();
    bar->addPermanentWidget(label, last ? 1 : 0);
    m_statusPanes[pane.id] = label;
    setStatusText(pane.id, {});
  }
  setStatusText(162, "控制信息:未连接");
  setStatusText(163, "视频通信:未连接");
  setStatusText(164, "音频通信:未连接");
  setStatusText(160, QString::fromStdString(UserPaneText(m_userName, m_isChairman != 0)));
  setStatusText(161, QString::fromStdString(ModePaneText(m_conferenceMode)));
}

void CVideoConferenceMainFrame::setStatusText(int paneId, const QString& text) {
  auto it = m_statusPanes.find(paneId);
  if (it == m_statusPanes.end()) return;
  QLabel* label = it->second;
  label->setText(text);
  const auto pane = std::ranges::find(kStatusPanes, paneId, &StatusPane::id);
  if (pane == kStatusPanes.end()) return;
  if (pane == std::prev(kStatusPanes.end())) {
    label->setToolTip(text);  // whole even where a narrow screen cuts it
    return;
  }
  // At least the pane's width, and wide enough for its text in the font
  // this desktop has.
  const QMargins m = label->contentsMargins();
  const int needed =
      label->fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 2 * label->margin() + 2;
  label->setMinimumWidth(std::max(pane->width, needed));
}

QDockWidget* CVideoConferenceMainFrame::addPane(int id, const char* caption) {
  auto* dock = new QDockWidget(QString::fromUtf8(caption), this);
  dock->setObjectName(QString::number(id));
  dock->setWidget(new CPaneView);
  dock->widget()->setObjectName(QString::number(id) + "View");
  m_panes[id] = dock;
  return dock;
}

void CVideoConferenceMainFrame::createPanes() {
  QSize screen = m_display.screenSize.value_or(QSize(1920, 1080));
  if (!m_display.screenSize)
    if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
  m_sizes = ComputePaneSizes(screen.width(), screen.height());
  const PaneSizes& z = m_sizes;

  QDockWidget* text = addPane(kTextPane, "文本信息");
  QDockWidget* local = addPane(kLocalVideoPane, "本地视频");
  local->setWindowTitle("本地视频  ");
  QDockWidget* info = addPane(kUserInfoPane, "用户信息");
  QDockWidget* control = addPane(kUserControlPane, "用户控制");
  QDockWidget* remote1 = addPane(kRemoteVideoPane1, "远程视频1");
  QDockWidget* remote3 = addPane(kRemoteVideoPane3, "远程视频3");
  QDockWidget* remote2 = addPane(kRemoteVideoPane2, "远程视频2");

  addDockWidget(Qt::BottomDockWidgetArea, text);
  addDockWidget(Qt::LeftDockWidgetArea, local);
  splitDockWidget(local, info, Qt::Vertical);     // below the local video
  splitDockWidget(local, control, Qt::Vertical);  // then above the user info
  addDockWidget(Qt::RightDockWidgetArea, remote1);
  splitDockWidget(remote1, remote3, Qt::Vertical);
  splitDockWidget(remote1, remote2, Qt::Vertical);

  resizeDocks({local, remote1}, {z.left, z.right}, Qt::Horizontal);
  resizeDocks({local, control, info}, {z.localVideo, z.userControl, z.userInfo}, Qt::Vertical);
  resizeDocks({remote1, remote2, remote3}, {120, 120, 120}, Qt::Vertical);
  resizeDocks({text}, {200}, Qt::Vertical);
}

void CVideoConferenceMainFrame::createTabs() {
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName("tabClient");
  m_tabs->setTabsClosable(false);
  m_tabs->setMovable(false);
  m_tabs->setDocumentMode(true);
  for (const TabInfo& t : kTabs) {
    QWidget* view = &t == &kTabs[0]   ? new CVideoConferenceVideoView
                    : &t == &kTabs[1] ? makeScreenShareView()
                    : &t == &kTabs[2] ? createCobroView()
                                      : createWhiteboardView();
    view->setObjectName(t.name);
    m_tabs->addTab(view, QString::fromUtf8(t.title));
  }
  setCentralWidget(m_tabs);
}

void CVideoConferenceMainFrame::CreateViewsAndRestoreLayout() {
  CIniFile ini(m_settings.GetPath());
  if (ini.ReadInt("Client", "smallVideoClosed", 0) == 1) RunCommand(Command::CloseVideoWindow);
  if (ini.ReadInt("Client", "textClosed", 0) == 1) RunCommand(Command::CloseTextPane);
  m_tabs->setCurrentIndex(static_cast<int>(TabFromKey(ini.ReadInt("Client", "activeTab", 0))));
  restoreWindowState();
}

QString CVideoConferenceMainFrame::LayoutFile() {
  return QString::fromStdString(ProgramFolder::Resolve("NormalLayout"));
}

void CVideoConferenceMainFrame::restoreWindowState() {
  std::string bytes;
  if (atomicfile::ReadWhole(LayoutFile().toStdString(), bytes, 1 << 20) != 0) return;
  // A state of another build or a damaged file is ignored: the computed
  // layout stays.
  if (!restoreState(QByteArray::fromStdString(bytes))) m_log.Write("窗口布局未能恢复");
}

void CVideoConferenceMainFrame::saveWindowState() {
  const QByteArray state = saveState();
  if (const int error = atomicfile::Replace(LayoutFile().toStdString(), state.toStdString()))
    m_log.Write("窗口布局未能保存: %d", error);
}

void CVideoConferenceMainFrame::registerHotKeys() {
  // CTRL+ALT+W for every program of the desktop; ESC only inside this one,
  // since a grab would take ESC from all others. A key the hot key
  // settings switched off stays off from the start.
  m_screenCaptureKey = std::make_unique<ui::GlobalHotKey>();
  m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  m_escape->setContext(Qt::ApplicationShortcut);
  connect(m_escape, &QShortcut::activated, this, [this] {
    if (auto it = m_commandHandlers.find(8888); it != m_commandHandlers.end() && it->second) it->second();
  });
  SetEscHotKey(m_media.isDelHotKey1 == 0);
  SetCaptureHotKey(m_media.isDelHotKey2 == 0);
}

void CVideoConferenceMainFrame::unregisterHotKeys() {
  if (m_screenCaptureKey) m_screenCaptureKey->Unregister();
  if (m_escape) m_escape->setEnabled(false);
}

QString CVideoConferenceMainFrame::StatusText(int paneId) const {
  auto it = m_statusPanes.find(paneId);
  return it == m_statusPanes.end() ? QString() : it->second->text();
}

QDockWidget* CVideoConferenceMainFrame::Pane(int paneId) const {
  auto it = m_panes.find(paneId);
  return it == m_panes.end() ? nullptr : it->second;
}

CPaneView* CVideoConferenceMainFrame::PaneView(int paneId) const {
  QDockWidget* dock = Pane(paneId);
  return dock ? static_cast<CPaneView*>(dock->widget()) : nullptr;
}
