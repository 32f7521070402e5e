// The server put together from its parts, in one place for the program
// (diz/main.cpp, with or without its window) and for the tests that run a
// whole server in their own process: the settings (DIZ.ini) and the log
// (DIZ_log.txt), the database, the store and the administration over it,
// the media relays, the conference core and its listeners. Everything is
// made by constructor and handed over explicitly.
//
// The program folder (ProgramFolder::Init) must be chosen first: DIZ.ini,
// the log and the database live there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/util/CLogFile.h"
#include "diz/conference/CMainFrame.h"
#include "diz/conference/ServerSettings.h"
#include "diz/database/CServerDatabase.h"
#include "diz/relay/MediaRelay.h"
#include "diz/relay/SlaveLink.h"

class ServerProgram {
 public:
  // `echo`: the log's lines also go to the terminal.
  ServerProgram(const std::string& home, bool echo);
  ~ServerProgram();
  ServerProgram(const ServerProgram&) = delete;
  ServerProgram& operator=(const ServerProgram&) = delete;

  // False (with a line on stderr) when the password key of DIZ.ini cannot
  // be had; nothing else may start then.
  bool Ready() const { return m_ready; }

  // Binds the four listeners, opens the database and starts the accept
  // thread; a slave (DIZ.ini SlaveOf) then registers with its master.
  // False when a port cannot be bound (*failedPort names it) or the
  // master's address is no address (*failedPort 0).
  bool Start(uint16_t* failedPort = nullptr);
  void Shutdown();

  const std::string& Home() const { return m_home; }
  ServerSettings& Settings() { return m_settings; }
  CLogFile& Log() { return m_log; }
  CServerDatabase& Database() { return *m_database; }
  CMainFrame& Frame() { return *m_frame; }

 private:
  std::string m_home;
  ServerSettings m_settings;
  CLogFile m_log;
  std::shared_ptr<CServerDatabase> m_database;
  bool m_ready = false;
  MediaRelay m_relay;
  std::unique_ptr<CMainFrame> m_frame;
  std::unique_ptr<SlaveLink> m_slaveLink;
};
