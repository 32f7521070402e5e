#include "diz/program/ServerProgram.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "diz/management/CAdminRequests.h"
#include "diz/relay/CServerSet.h"
#include "diz/store/CServerDatabaseStore.h"

ServerProgram::ServerProgram(const std::string& home, bool echo) : m_home(home), m_settings("DIZ.ini") {
  m_log.SetEcho(echo);
  m_log.SetFileName("DIZ_log.txt");
  m_database =
      std::make_shared<CServerDatabase>(home, [this](const std::string& text) { m_log.Write("%s", text); });
  // The database's password key and initial administrator password.
  m_ready = m_database->ApplySettings(m_settings.Ini());
  if (!m_ready) std::fputs("DIZ: DIZ.ini cannot be written (the password key)\n", stderr);

  // A first start (no database yet) checks passwords unless DIZ.ini says
  // otherwise: the administrator's new password would mean nothing if any
  // password were taken.
  if (!std::filesystem::exists(m_database->DatabasePath()) &&
      !m_settings.Ini().Lookup("DIZ", "PassWordValidate"))
    m_settings.SetPassWordValidate(true);

  // The conference core and what it is made of: the store over the
  // database, the administration (whose password switch is the settings'),
  // and the media relays' hooks. The rooms' shared files live in the
  // program folder, like everything the server writes, never in the
  // directory it was started from.
  CMainFrame::Parts parts;
  parts.store = std::make_unique<CServerDatabaseStore>(m_database);
  parts.admin = std::make_unique<CAdminRequests>(
      *m_database, [this](const std::string& text) { m_log.Write("%s", text); },
      CAdminHandler::PasswordSwitch{[this] { return m_settings.PassWordValidate(); },
                                    [this](bool on) { m_settings.SetPassWordValidate(on); }});
  parts.media = m_relay.FrameHooks();
  parts.shareSender = m_relay.ShareSender();
  CMainFrame::Options options;
  options.shareRoot = home;
  m_frame = std::make_unique<CMainFrame>(m_settings, m_log, std::move(parts), std::move(options));
}

ServerProgram::~ServerProgram() { Shutdown(); }

void ServerProgram::Shutdown() {
  if (m_slaveLink) m_slaveLink->Stop();
  m_frame->Shutdown();
}

bool ServerProgram::Start(uint16_t* failedPort) {
  // The four listeners over the transport, on the frame and the relays.
  if (!m_frame->StartServer(std::make_unique<CServerSet>(*m_frame, m_relay), failedPort)) return false;
  // DIZ.ini (which holds the password key), the database and the log are
  // the owner's alone, whatever the folder's mode or a default ACL gave them.
  for (const char* name : {"DIZ.ini", CServerDatabase::kFileName, "DIZ_log.txt"})
    ::chmod((m_home + "/" + name).c_str(), 0600);
  if (!m_frame->IsSlave()) return true;
  // A slave registers with its master and relays media only.
  std::string name = m_settings.SlaveName();
  if (name.empty()) {
    char host[64] = {};
    ::gethostname(host, sizeof host - 1);
    name = host;
  }
  m_slaveLink = std::make_unique<SlaveLink>(m_settings.SlaveOf(), name, m_settings.SlaveText(),
                                            m_settings.SlaveSecret(), m_log);
  if (m_slaveLink->Start()) return true;
  std::fprintf(stderr, "DIZ: the master %s is no address (DIZ.ini SlaveOf)\n", m_settings.SlaveOf().c_str());
  m_slaveLink.reset();
  m_frame->Shutdown();
  if (failedPort) *failedPort = 0;
  return false;
}
