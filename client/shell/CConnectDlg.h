// Dialog 145, the login: the DIZ address (edit text over the address
// history), the role, the user name, the password and whether it is kept.
// A press of "登陆" starts this press's version check and waits for it
// (at most 2500 ms) with the event loop running, checks the fields, then
// opens the login connection, or, with the address unchanged and the
// connection open, sends the login again on it. The DIZ's refusals come
// back as texts (a box, the button enabled again); the dialog ends with
// OK once the room list is complete. A server that came from a launch
// string is saved (settings and history) only once its login is accepted.
#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>

#include "client/protocol/LoginPhase.h"
#include "client/settings/AddressHistory.h"
#include "client/settings/LaunchUrl.h"

class CClientSettings;
class VersionWait;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace ui {
class Prompter;
}

// What the dialog needs of the application.
class ConnectHost {
 public:
  virtual ~ConnectHost() = default;
  virtual CClientSettings& Settings() = 0;
  virtual ui::Prompter& Prompter() = 0;
  // This press's version check; null when none runs (the login goes on).
  virtual std::shared_ptr<VersionWait> StartVersionCheck() = 0;
  virtual bool LoginOpen() = 0;
  virtual void StopLogin() = 0;
  virtual bool OpenLogin(const LoginTarget& target, const LoginCredentials& credentials, int roomFilter) = 0;
  virtual bool ResendLogin(const LoginCredentials& credentials) = 0;
  virtual void SetChairman(bool chairman) = 0;
  // The updater beside the executable, after the user said yes.
  virtual void StartUpdater() = 0;
};

class CConnectDlg : public QDialog, public LoginEvents {
 public:
  static constexpr int kAutoLoginDelayMs = 1000;
  static constexpr int kWaitPollMs = 30;

  // `historyFolder`: where histroyIP.xml lives ("" = the program's folder).
  CConnectDlg(ConnectHost& host, LoginForm form, std::string historyFolder = {}, QWidget* parent = nullptr);
  ~CConnectDlg() override;

  void OnLogin();
  // The version check found a newer version: the update question.
  void OnNewVersion();

  // LoginEvents, on the window thread (the application forwards them).
  void OnLoginText(const std::string& text) override;
  void OnRoomListComplete() override;

  QComboBox* Address() const { return m_address; }
  QComboBox* Role() const { return m_role; }
  QLineEdit* UserName() const { return m_userName; }
  QLineEdit* Password() const { return m_password; }
  QCheckBox* SavePassword() const { return m_savePassword; }
  QPushButton* LoginButton() const { return m_login; }
  bool Connecting() const { return m_connecting; }
  bool WaitingForVersion() const { return m_wait != nullptr; }

 private:
  void fill();
  void proceed();
  std::optional<LoginCredentials> readFields();
  void recover();

  ConnectHost& m_host;
  LoginForm m_form;
  CServerAddressHistory m_history;
  std::shared_ptr<VersionWait> m_wait;
  QTimer m_waitTimer;
  bool m_connecting = false;
  // The launch string's server while its login is not accepted yet: the
  // typed text and its address.
  std::string m_pendingTyped;
  std::string m_pendingAddress;

  QComboBox* m_address = nullptr;
  QComboBox* m_role = nullptr;
  QLineEdit* m_userName = nullptr;
  QLineEdit* m_password = nullptr;
  QCheckBox* m_savePassword = nullptr;
  QPushButton* m_login = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_network = nullptr;
};

class CVideoConferenceApp;
class VersionCheck;

// Starts `folder`/Update detached, by its absolute path and without a
// shell, in that folder; false when it could not be started.
bool StartUpdaterIn(const std::string& folder);

// The application's side: its login phase, settings and prompter, the
// version check of the program (null: none), and Update started by its
// absolute path beside the executable, without a shell.
class AppConnectHost : public ConnectHost {
 public:
  AppConnectHost(CVideoConferenceApp& app, VersionCheck* check) : m_app(app), m_check(check) {}
  CClientSettings& Settings() override;
  ui::Prompter& Prompter() override;
  std::shared_ptr<VersionWait> StartVersionCheck() override;
  bool LoginOpen() override;
  void StopLogin() override;
  bool OpenLogin(const LoginTarget& target, const LoginCredentials& credentials, int roomFilter) override;
  bool ResendLogin(const LoginCredentials& credentials) override;
  void SetChairman(bool chairman) override;
  void StartUpdater() override;

 private:
  CVideoConferenceApp& m_app;
  VersionCheck* m_check;
};
