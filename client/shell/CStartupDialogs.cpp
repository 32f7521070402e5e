#include "client/shell/CStartupDialogs.h"

#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "client/shell/CVideoConferenceApp.h"
#include "ui/MessageWindow.h"

// --- AppRoomHost ---------------------------------------------------------------

CClientSettings& AppRoomHost::Settings() { return m_app.Settings(); }
ui::Prompter& AppRoomHost::Prompter() { return m_app.Prompter(); }
std::vector<RoomEntry> AppRoomHost::Rooms() { return m_app.Login().Rooms(); }
std::vector<SlaveDizEntry> AppRoomHost::Slaves() { return m_app.Login().Slaves(); }
bool AppRoomHost::RequestAdmission(int roomId, const std::string& password) {
  return m_app.Login().RequestAdmission(roomId, password);
}
bool AppRoomHost::SendWaitingRoomRequest(int roomId) { return m_app.Login().SendWaitingRoomRequest(roomId); }
bool AppRoomHost::CancelWaitingRoomRequest(int roomId) {
  return m_app.Login().CancelWaitingRoomRequest(roomId);
}
bool AppRoomHost::SendSlaveChoice(const std::string& address) {
  return m_app.Login().SendSlaveChoice(address);
}
void AppRoomHost::StopLogin() {
  if (m_app.Login().Running()) m_app.Login().Stop(std::chrono::seconds(5));
}
void AppRoomHost::ChooseRoom(const RoomEntry& room, const std::string&) { m_app.ChooseRoom(room); }
void AppRoomHost::ChooseSlave(const std::string& address) { m_app.ChooseSlave(address); }
bool AppRoomHost::ProbeSlave(const std::string& address) {
  return LoginPhase::ProbeServer(address, CSlaveDIZDlg::kProbePort);
}

// --- CStartupDialogs -----------------------------------------------------------

namespace {

// Runs `dialog` without a nested loop as the application's login listener;
// `done` once it ends.
template <class Dialog>
void RunAsListener(CVideoConferenceApp& app, Dialog* dialog, std::function<void(bool)> done) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  app.SetLoginListener(dialog);
  QObject::connect(dialog, &QDialog::finished, dialog, [&app, dialog, done = std::move(done)](int result) {
    app.SetLoginListener(nullptr);
    dialog->hide();
    if (done) done(result == QDialog::Accepted);
  });
  dialog->show();
}

}  // namespace

CStartupDialogs::~CStartupDialogs() {
  m_window.On(wm::kLoginNewVersion, [](ui::Message&) { return intptr_t{0}; });
  delete m_login.data();
  delete m_slave.data();
  delete m_room.data();
}

void CStartupDialogs::RunLogin(CVideoConferenceApp& app, std::function<void(bool ok)> done) {
  m_connectHost = std::make_unique<AppConnectHost>(app, m_check);
  m_login = new CConnectDlg(*m_connectHost, app.Form());
  m_window.On(wm::kLoginNewVersion, [this](ui::Message&) {
    if (m_login) m_login->OnNewVersion();
    return intptr_t{0};
  });
  RunAsListener(app, m_login.data(), [this, done = std::move(done)](bool ok) {
    m_window.On(wm::kLoginNewVersion, [](ui::Message&) { return intptr_t{0}; });
    done(ok);
  });
}

void CStartupDialogs::RunSlaveChoice(CVideoConferenceApp& app, std::function<void(bool ok)> done) {
  if (!m_roomHost) m_roomHost = std::make_unique<AppRoomHost>(app);
  m_slave = new CSlaveDIZDlg(*m_roomHost);
  m_slave->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(m_slave, &QDialog::finished, m_slave, [this, done = std::move(done)](int result) {
    m_slave->hide();
    done(result == QDialog::Accepted);
  });
  m_slave->show();
}

void CStartupDialogs::RunRoomChoice(CVideoConferenceApp& app, std::function<void(bool ok)> done) {
  if (!m_roomHost) m_roomHost = std::make_unique<AppRoomHost>(app);
  m_room = new CRoomNameDlg(*m_roomHost);
  RunAsListener(app, m_room.data(), std::move(done));
}
