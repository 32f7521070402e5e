// The server's window: a small frame with the menu "DIZ设置", "数据" and
// "帮助", a status bar and the server's picture, over the headless
// conference core, which it starts and whose close sequence it runs. It
// minimises to the notification area when there is one (else it is an
// ordinary minimised window), shows itself on top for a second start, and
// carries the local commands: the password switch, the administration
// sheet, the online update, the start with the session, backup, restore,
// the local addresses and the about box.
//
// What the core's threads report (ServerEvents) is posted to the window's
// message layer and handled on the window thread; boxes and file choices
// go through the Prompter and never wait in a nested loop, so no lock of
// the server is held while one is open. The close runs the server's
// shut-down on a worker thread while the window paints and takes no input.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "diz/conference/ServerEvents.h"
#include "diz/management/CAdminDatabase.h"
#include "diz/management/pages/CManagementSheet.h"
#include "diz/management/pages/CUserManageDlg.h"
#include "diz/management/pages/PageKit.h"
#include "diz/program/ServerProgram.h"
#include "diz/window/CMCUView.h"
#include "ui/MessageWindow.h"
#include "ui/Prompter.h"
#include "ui/QtLoopBinding.h"
#include "ui/TrayIcon.h"

class CMainFrameWindow : public QMainWindow, public ServerEvents {
 public:
  static constexpr const char* kTrayTip = "Tandora视频会议DIZ服务器";

  struct Options {
    std::string versionFolder;  // DIZVersion.xml ("" = beside the executable)
    std::string updaterFolder;  // Update ("" = beside the executable)
  };
  // How the window ended: the server was shut down (`started`: it had
  // listened), and whether Update was started for an update.
  struct Ending {
    bool started = false;
    bool updating = false;
  };

  CMainFrameWindow(ServerProgram& server, ui::Prompter& prompter, Options options = {});
  ~CMainFrameWindow() override;

  // Runs once the close sequence has ended (the window is hidden then).
  void OnFinished(std::function<void(const Ending&)> finished) { m_finished = std::move(finished); }

  // Shows the window (hidden with isHideMainFrame) and starts the server;
  // false when a port could not be bound (its box and the close question
  // follow).
  bool StartServer();

  // --- Commands and messages.
  void OnCommand(int id);
  QAction* Action(int id) const;
  void OnClose();
  void OnRestoreMessage();
  void OnNewVersion(const char* question);

  // --- ServerEvents (any thread): posted to the window thread.
  void OnPortNotBound(uint16_t port, const std::string& text) override;
  void OnDatabaseNotOpened() override;
  void OnNewVersion() override;
  void OnSecondStart() override;

  ui::MessageWindow& Messages() { return m_messages; }
  ui::TrayIcon& Tray() { return m_tray; }
  QMenu* SettingsMenu() const { return m_settingsMenu; }
  bool Closing() const { return m_closing; }
  bool Closed() const { return m_closed; }
  const std::string& Title() const { return m_title; }
  CUserManageDlg* LoginDialog() const { return m_login; }
  CManagementSheet* Sheet() const { return m_sheet; }
  QDialog* OpenDialog() const { return m_dialog; }
  pages::PageContext& PageContext() { return m_pageContext; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildMenus();
  void updateChecks();
  void minimiseToTray();
  void startShutdown();
  void shutdownTick();
  void onManagement();
  void onBackup();
  void onRestoreDatabase();
  void showDialog(QDialog* dialog);

  ServerProgram& m_server;
  ui::Prompter& m_prompter;
  Options m_options;
  std::string m_title;
  int m_dpi = 96;

  ui::MessageWindow m_messages;
  ui::QtLoopBinding m_binding;
  ui::TrayIcon m_tray;
  CMCUView* m_view;
  QMenu* m_settingsMenu = nullptr;
  std::map<int, QAction*> m_actions;

  CAdminDatabase m_admin;
  pages::PageContext m_pageContext;
  QPointer<CUserManageDlg> m_login;
  QPointer<CManagementSheet> m_sheet;
  QPointer<QDialog> m_dialog;

  bool m_started = false;
  bool m_asking = false;
  bool m_closing = false;
  bool m_closed = false;
  bool m_closeWithoutAsking = false;
  bool m_updateAfterClose = false;
  std::thread m_shutdownThread;
  std::atomic<bool> m_shutdownDone{false};
  QTimer m_closeTimer;
  std::function<void(const Ending&)> m_finished;
};
