// The program's interactive start-up: the login dialog, then the slave-DIZ
// and the room dialogs, each over the application (its login phase,
// settings and prompter) and each the application's login listener while
// it is open. The version check of the login posts its update question
// (2009) to the window; it goes to the open login dialog.
#pragma once

#include <QPointer>
#include <memory>

#include "client/shell/CConnectDlg.h"
#include "client/shell/CRoomDialogs.h"
#include "client/shell/StartupDialogs.h"

class CVideoConferenceApp;
class VersionCheck;
namespace ui {
class MessageWindow;
}

// The room and slave dialogs' side of the application.
class AppRoomHost : public RoomHost {
 public:
  explicit AppRoomHost(CVideoConferenceApp& app) : m_app(app) {}
  CClientSettings& Settings() override;
  ui::Prompter& Prompter() override;
  std::vector<RoomEntry> Rooms() override;
  std::vector<SlaveDizEntry> Slaves() override;
  bool RequestAdmission(int roomId, const std::string& password) override;
  bool SendWaitingRoomRequest(int roomId) override;
  bool CancelWaitingRoomRequest(int roomId) override;
  bool SendSlaveChoice(const std::string& address) override;
  void StopLogin() override;
  void ChooseRoom(const RoomEntry& room, const std::string& typedPassword) override;
  void ChooseSlave(const std::string& address) override;
  bool ProbeSlave(const std::string& address) override;

 private:
  CVideoConferenceApp& m_app;
};

class CStartupDialogs : public StartupDialogs {
 public:
  // `check`: the login's version check (null: none).
  CStartupDialogs(ui::MessageWindow& window, VersionCheck* check) : m_window(window), m_check(check) {}
  ~CStartupDialogs() override;

  void RunLogin(CVideoConferenceApp& app, std::function<void(bool ok)> done) override;
  void RunSlaveChoice(CVideoConferenceApp& app, std::function<void(bool ok)> done) override;
  void RunRoomChoice(CVideoConferenceApp& app, std::function<void(bool ok)> done) override;

  // The open dialogs (tests drive them).
  CConnectDlg* Login() const { return m_login; }
  CSlaveDIZDlg* Slave() const { return m_slave; }
  CRoomNameDlg* Room() const { return m_room; }

 private:
  ui::MessageWindow& m_window;
  VersionCheck* m_check;
  std::unique_ptr<AppConnectHost> m_connectHost;
  std::unique_ptr<AppRoomHost> m_roomHost;
  QPointer<CConnectDlg> m_login;
  QPointer<CSlaveDIZDlg> m_slave;
  QPointer<CRoomNameDlg> m_room;
};
