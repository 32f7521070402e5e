// Set-up of the server's window: title, menus, status bar, view, the
// messages it takes, and the notification area.
#include "diz/window/CMainFrameWindow.h"

#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QWindowStateChangeEvent>

#include "common/update/VersionFiles.h"
#include "common/util/CIniFile.h"
#include "common/util/ProgramFolder.h"
#include "common/util/TextBytes.h"
#include "diz/rooms/RoomDates.h"
#include "diz/window/WindowMessages.h"
#include "ui/admin/ScreenDpi.h"

using namespace dizwindow;

namespace {

// The version text of the title: DIZVersion.xml's "version", "1.0" without one.
std::string titleVersion(const std::string& folder) {
  CIniFile file(folder + "/" + VersionFiles::kServerFile);
  std::string version = file.ReadString("Version", "version");
  if (version.empty()) version = "1.0";
  return version.substr(0, textbytes::CutLength(version, 127));
}

int screenDpi() { return adminui::ScreenDpi::Read().dpi; }

}  // namespace

CMainFrameWindow::CMainFrameWindow(ServerProgram& server, ui::Prompter& prompter, Options options)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_server(server),
      m_prompter(prompter),
      m_options(std::move(options)),
      m_dpi(screenDpi()),
      m_binding(m_messages),
      m_admin(server.Database()),
      m_pageContext{m_admin, prompter, m_dpi, roomdates::LocalToday} {
  setObjectName("DIZ");
  const std::string folder =
      m_options.versionFolder.empty() ? ProgramFolder::ExecutableDirectory() : m_options.versionFolder;
  m_title = "Tandora多媒体视频会议系统 DIZ服务器 " + titleVersion(folder);
  setWindowTitle(QString::fromStdString(m_title));
  setWindowIcon(pages::ProgramIcon());

  buildMenus();
  QStatusBar* status = statusBar();
  QFont font("宋体");
  font.setPixelSize(12 * m_dpi / 96);
  font.setWeight(QFont::Light);
  status->setFont(font);
  status->setSizeGripEnabled(true);
  m_view = new CMCUView;
  setCentralWidget(m_view);
  // Shrunk to the form, never enlarged for it.
  adjustSize();

  m_messages.On(kNewVersion, [this](ui::Message&) {
    OnNewVersion("Tandora DIZ版本不是最新,是否升级");
    return 1;
  });
  m_messages.On(kRestore, [this](ui::Message&) {
    OnRestoreMessage();
    return 1;
  });
  m_messages.On(kPortNotBound, [this](ui::Message& m) {
    const std::string* text = m.Payload<std::string>();
    // The video port's box is not shown while the window is hidden.
    const bool shown = !(m.wParam == CMainFrame::kVideoPort && m_server.Settings().IsHideMainFrame());
    if (shown && text)
      m_prompter.Warn("提示", *text, [this, alive = QPointer<QWidget>(this)] {
        if (alive) OnClose();
      });
    else
      OnClose();
    return 1;
  });
  m_messages.On(kDatabaseNotOpened, [this](ui::Message&) {
    m_prompter.Warn("警告", "Acesse数据库链接失败");
    return 1;
  });
  m_messages.On(kTerminate, [this](ui::Message&) {
    m_closeWithoutAsking = true;
    OnClose();
    return 1;
  });
  m_closeTimer.setInterval(50);
  connect(&m_closeTimer, &QTimer::timeout, this, [this] { shutdownTick(); });
}

CMainFrameWindow::~CMainFrameWindow() {
  m_server.Frame().SetEvents(nullptr);
  m_messages.Close();
  if (m_shutdownThread.joinable()) m_shutdownThread.join();
}

void CMainFrameWindow::buildMenus() {
  struct Item {
    int id;
    const char* text;
    bool checkable;
  };
  struct Popup {
    const char* title;
    std::vector<Item> items;
  };
  const Popup popups[] = {
      {"DIZ设置",
       {{kPassWordValidate, "要求终端进行密码验证", true},
        {kManagement, "会议管理", false},
        {kOnlineUpdate, "在线升级", false},
        {kBootRun, "开机启动", true},
        {kExit, "退出", false}}},
      {"数据", {{kBackup, "数据备份", false}, {kRestoreDatabase, "数据还原", false}}},
      {"帮助", {{kLocalIP, "查看本机IP地址", false}, {kAbout, "关于", false}}},
  };
  for (const Popup& popup : popups) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(popup.title));
    menu->setObjectName(QString::fromUtf8(popup.title));
    if (!m_settingsMenu) m_settingsMenu = menu;
    connect(menu, &QMenu::aboutToShow, this, [this] { updateChecks(); });
    for (const Item& item : popup.items) {
      QAction* action = menu->addAction(QString::fromUtf8(item.text));
      action->setObjectName(QString::number(item.id));
      action->setCheckable(item.checkable);
      connect(action, &QAction::triggered, this, [this, id = item.id] { OnCommand(id); });
      m_actions[item.id] = action;
    }
  }
  updateChecks();
}

void CMainFrameWindow::updateChecks() {
  // The switches may change from elsewhere too (an administrator's request).
  m_actions[kPassWordValidate]->setChecked(m_server.Settings().PassWordValidate());
  m_actions[kBootRun]->setChecked(m_server.Settings().BootRun());
}

QAction* CMainFrameWindow::Action(int id) const {
  const auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

bool CMainFrameWindow::StartServer() {
  if (!m_server.Settings().IsHideMainFrame()) show();
  m_server.Frame().SetEvents(this);
  m_started = m_server.Start();
  return m_started;
}

void CMainFrameWindow::OnPortNotBound(uint16_t port, const std::string& text) {
  m_messages.Post(kPortNotBound, port, 0, text);
}

void CMainFrameWindow::OnDatabaseNotOpened() { m_messages.Post(kDatabaseNotOpened); }

void CMainFrameWindow::OnNewVersion() { m_messages.Post(kNewVersion); }

void CMainFrameWindow::OnSecondStart() {
  // A hidden server is not shown by a second start.
  if (!m_server.Settings().IsHideMainFrame()) m_messages.Post(kRestore);
}

void CMainFrameWindow::OnRestoreMessage() {
  if (m_closing) return;
  m_tray.RemoveIcon();
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  showNormal();
  raise();
  activateWindow();
}

void CMainFrameWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized) || m_closing)
    return;
  // Out of the window manager's own handling of the state change.
  QTimer::singleShot(0, this, [this] { minimiseToTray(); });
}

void CMainFrameWindow::minimiseToTray() {
  if (!(windowState() & Qt::WindowMinimized) || m_closing) return;
  // Without a tray host the window stays an ordinary minimised window, in
  // the window manager's reach.
  if (!m_tray.AddIcon(kTrayTip, windowIcon(), m_settingsMenu, [this] { OnCommand(kCommandRestore); })) return;
  // showNormal brings it back from here.
  hide();
}
