// The server program. `DIZ [--home DIR]` on a display opens the server's
// window, which runs until it is closed; `DIZ --headless [--home DIR]`, or
// a start without a display, runs the server without a window (and makes
// no QApplication) until SIGTERM or SIGINT, which close the window too,
// without its question. `--backup FILE`, `--restore FILE` and `--compact`
// work on the database of the program folder and exit; so do
// `--add-room NAME [--room-password PW]`, which makes a room, and
// `--add-user NAME PASSWORD [--room ID] [--chairman]`, which makes a user
// (bound to that room, with the chairman right); each prints the new id.
//
// Exit codes: 0 after a clean shut-down or a database command that
// succeeded; 1 for a bad command line, a folder that cannot be used or a
// database command that failed; 2 when a port cannot be bound; 3 when a
// server already runs in the folder.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "diz/conference/CMainFrame.h"
#include "diz/conference/ServerSettings.h"
#include "diz/database/CServerDatabase.h"
#include "diz/management/AdminCommands.h"
#include "diz/management/CAdminDatabase.h"
#include "diz/program/ServerProgram.h"
#include "diz/window/RunServerWindow.h"
#include "sys/SingleInstance.h"

namespace {

enum ExitCode { kOk = 0, kError = 1, kPortInUse = 2, kAlreadyRunning = 3 };

struct CommandLine {
  bool headless = false;
  std::string home;
  std::string backup, restore;
  bool compact = false;
  std::optional<std::string> addRoom, addUser;
  std::string roomPassword, userPassword, roomId;
  bool chairman = false;
  bool help = false;
  std::string error;
};

CommandLine parse(int argc, char** argv) {
  CommandLine c;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        c.error = a + " needs a value";
        return;
      }
      out = argv[++i];
    };
    if (a == "--headless")
      c.headless = true;
    else if (a == "--home")
      value(c.home);
    else if (a.rfind("--home=", 0) == 0)
      c.home = a.substr(7);
    else if (a == "--backup")
      value(c.backup);
    else if (a == "--restore")
      value(c.restore);
    else if (a == "--compact")
      c.compact = true;
    else if (a == "--add-room")
      value(c.addRoom.emplace());
    else if (a == "--room-password")
      value(c.roomPassword);
    else if (a == "--add-user") {
      value(c.addUser.emplace());
      if (c.error.empty()) value(c.userPassword);
    } else if (a == "--room")
      value(c.roomId);
    else if (a == "--chairman")
      c.chairman = true;
    else if (a == "--help" || a == "-h")
      c.help = true;
    else
      c.error = "unknown argument: " + a;
  }
  const int commands =
      !c.backup.empty() + !c.restore.empty() + c.compact + c.addRoom.has_value() + c.addUser.has_value();
  if (c.error.empty() && commands > 1) c.error = "one database command at a time";
  if (c.error.empty() && !c.roomPassword.empty() && !c.addRoom)
    c.error = "--room-password goes with --add-room";
  if (c.error.empty() && (!c.roomId.empty() || c.chairman) && !c.addUser)
    c.error = "--room and --chairman go with --add-user";
  if (c.error.empty() && !c.roomId.empty() &&
      (c.roomId.find_first_not_of("0123456789") != std::string::npos || c.roomId.size() > 9))
    c.error = "--room needs a room id (a number)";
  return c;
}

const char kUsage[] =
    "usage: DIZ [--headless] [--home DIR]\n"
    "       DIZ [--home DIR] --backup FILE | --restore FILE | --compact\n"
    "       DIZ [--home DIR] --add-room NAME [--room-password PW]\n"
    "       DIZ [--home DIR] --add-user NAME PASSWORD [--room ID] [--chairman]\n";

// Makes the room or user through the administration operations and prints
// its id; nothing secret is printed.
bool runAddCommand(const CommandLine& c, CServerDatabase& db) {
  if (!db.OpenDatabase()) return false;
  CAdminDatabase admin(db);
  const bool room = c.addRoom.has_value();
  const admincommands::Made made =
      room ? admincommands::AddRoom(admin, *c.addRoom, c.roomPassword)
           : admincommands::AddUser(admin, *c.addUser, c.userPassword,
                                    c.roomId.empty() ? 0 : std::stoi(c.roomId), c.chairman);
  db.CloseDatabase();
  if (!made.error.empty()) {
    std::fprintf(stderr, "DIZ: %s\n", made.error.c_str());
    return false;
  }
  std::printf("DIZ: %s %d made\n", room ? "room" : "user", made.id);
  return true;
}

int runDatabaseCommand(const CommandLine& c, const std::string& home, CServerDatabase& db) {
  sys::SingleInstance instance(sys::SingleInstance::InFolder{home, "DIZ"});
  if (!instance.Acquire()) {
    std::fprintf(stderr, "DIZ: a server runs in %s; stop it before working on its database\n", home.c_str());
    return kAlreadyRunning;
  }
  bool ok = false;
  if (c.addRoom || c.addUser) {
    ok = runAddCommand(c, db);
    // The first command on a folder makes its database.
    const std::string adminPassword = db.TakeGeneratedAdminPassword();
    if (!adminPassword.empty())
      std::printf("A new database was made. Administrator \"adm\", initial password: %s\n",
                  adminPassword.c_str());
    return ok ? kOk : kError;
  }
  if (!c.backup.empty()) {
    ok = db.OpenDatabase() && db.BackupDatabase(std::filesystem::absolute(c.backup).string());
    db.CloseDatabase();
  } else if (!c.restore.empty()) {
    ok = db.RestoreDatabase(std::filesystem::absolute(c.restore).string());
    db.CloseDatabase();
  } else {
    ok = db.CompactDatabase(db.DatabasePath());
    db.CloseDatabase();
  }
  std::fprintf(ok ? stdout : stderr, "DIZ: %s %s\n",
               !c.backup.empty()    ? "backup"
               : !c.restore.empty() ? "restore"
                                    : "compaction",
               ok ? "done" : "failed");
  return ok ? kOk : kError;
}

}  // namespace

int main(int argc, char** argv) {
  // Everything the server writes is the owner's alone.
  ::umask(077);
  CommandLine c = parse(argc, argv);
  if (c.help) {
    std::fputs(kUsage, stdout);
    return kOk;
  }
  if (!c.error.empty()) {
    std::fprintf(stderr, "DIZ: %s\n%s", c.error.c_str(), kUsage);
    return kError;
  }
  const bool databaseCommand = !c.backup.empty() || !c.restore.empty() || c.compact || c.addRoom || c.addUser;
  if (!databaseCommand && !c.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    c.headless = true;

  if (!ProgramFolder::Init("DIZ", c.home)) {
    std::fputs("DIZ: no program folder (give --home DIR)\n", stderr);
    return kError;
  }
  const std::string home = ProgramFolder::Home();

  // Signals are taken by sigwait below; every thread inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  if (databaseCommand) {
    ServerSettings settings("DIZ.ini");
    // The texts of a database command go to the terminal.
    CServerDatabase database(home,
                             [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    if (!database.ApplySettings(settings.Ini())) {
      std::fputs("DIZ: DIZ.ini cannot be written (the password key)\n", stderr);
      return kError;
    }
    return runDatabaseCommand(c, home, database);
  }

  // One server per program folder (DIZ.lock); a second start tells the
  // first over DIZ.sock.
  sys::SingleInstance instance(sys::SingleInstance::InFolder{home, "DIZ"});
  if (!instance.Acquire()) {
    instance.Ask("show");
    std::fprintf(stderr, "DIZ: a server already runs in %s; it was told of this start\n", home.c_str());
    return kAlreadyRunning;
  }

  ServerProgram server(home, true);
  if (!server.Ready()) return kError;
  if (!c.headless) {
    const int code = RunServerWindow(argc, argv, server, instance, stopSignals);
    instance.Stop();
    return code;
  }

  CLogFile& log = server.Log();
  instance.Listen([&log](const std::string&, std::stop_token) {
    log.Write("DIZ已经在运行 (第二次启动)");
    return std::string();
  });
  uint16_t failedPort = 0;
  if (!server.Start(&failedPort)) {
    instance.Stop();
    if (failedPort == 0) return kError;  // a slave without a master
    std::fprintf(stderr, "DIZ: UDP port %u cannot be bound (is another server running?)\n", failedPort);
    return kPortInUse;
  }
  const std::string adminPassword = server.Database().TakeGeneratedAdminPassword();
  std::printf(
      "DIZ listens on UDP ports %u (control), %u (audio), %u (video), %u (file) of every local address\n",
      CMainFrame::kControlPort, CMainFrame::kAudioPort, CMainFrame::kVideoPort, CMainFrame::kFilePort);
  if (server.Frame().Channel())
    std::printf("The second channel listens on UDP port %s (DIZ.ini TCPPort); TCP port %u only accepts\n",
                server.Settings().Ini().ReadString("DIZ", "TCPPort").c_str(), 7304u);
  else
    std::printf("The second channel is closed (DIZ.ini TCPPort is not a free port)\n");
  std::printf("Program folder: %s (DIZ.ini, DIZ_log.txt, %s)\n", home.c_str(), CServerDatabase::kFileName);
  if (!adminPassword.empty())
    std::printf("A new database was made. Administrator \"adm\", initial password: %s\n",
                adminPassword.c_str());
  std::printf("Stop it with: kill -TERM %d (or Ctrl+C)\n", static_cast<int>(getpid()));
  std::fflush(stdout);

  int signalNumber = 0;
  sigwait(&stopSignals, &signalNumber);
  log.Write("收到信号%d, DIZ服务器正在关闭", signalNumber);
  instance.Stop();
  server.Shutdown();
  log.Write("DIZ服务器已经关闭");
  return kOk;
}
