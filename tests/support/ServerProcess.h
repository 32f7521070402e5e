// Running a real DIZ in a test: a network namespace of the test's own (so
// the fixed ports never clash with other tests), a program folder with a
// prepared database and DIZ.ini, and the server process itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/ado/AdoVariant.h"

namespace testclient {

// Moves the calling process into a new network namespace with loopback up.
// False (the test should skip) without the right to do so. Call it before
// any thread starts; once per process is enough.
bool EnterOwnNetworkNamespace();

struct TestUser {
  std::string name;  // UTF-8
  std::string password;
  int isChairMan = 0;
  int roomId = 0;
  int deptId = 0;
};

struct TestRoom {
  int roomId = 0;
  std::string name;  // UTF-8
  std::string ispw = "0";
  std::string password;            // stored hashed when not empty
  std::string beginTime, endTime;  // "" = open bound
  int attendNum = 0;
  int roomDeptShow = 0;
  int roomDeptId = 0;
  int type = 0;
  std::string creator = "adm";  // postUsername
};

// Makes <folder>/TandoraDB.mdb with the administrator ("adm", password
// `adminPassword`), the users and the rooms. False with a message on failure.
bool MakeTestDatabase(const std::filesystem::path& folder, const std::string& adminPassword,
                      const std::vector<TestUser>& users, const std::vector<TestRoom>& rooms,
                      std::string* error = nullptr);

// Writes <folder>/DIZ.ini, section "DIZ", with these keys.
void WriteSettings(const std::filesystem::path& folder, const std::map<std::string, std::string>& keys);

// onlineNum of a room as stored (-1 when it cannot be read).
int OnlineCount(const std::filesystem::path& folder, int roomId);

// The rows a query gives on <folder>/TandoraDB.mdb, each its fields (UTF-8,
// NULL as "NULL") joined by "|".
std::vector<std::string> QueryRows(const std::filesystem::path& folder, const std::string& sql,
                                   const std::vector<AdoValue>& params = {});

// Rows of t_login_info as "username|roomname|type" texts, in order.
std::vector<std::string> LoginRecords(const std::filesystem::path& folder);

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess();  // kills a server still running
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts `DIZ --headless --home folder` (with `window`, without
  // --headless: on the display of $DISPLAY) with its output in
  // <folder>/stdout.txt; true once the process runs.
  bool Start(const std::filesystem::path& folder, const std::vector<std::string>& extraArgs = {},
             bool window = false);
  // Later starts run the server in the network namespace at `path` (a
  // file under /var/run/netns) instead of the test's own.
  void SetNetworkNamespace(std::filesystem::path path) { m_netns = std::move(path); }
  // Waits until the program printed that it listens (or ended).
  bool WaitListening(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  bool Signal(int signalNumber);
  // The exit code, or -1 - signal for a process killed by a signal; nullopt
  // while it still runs at the deadline.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  pid_t Pid() const { return m_pid; }
  std::string Output() const;

  static std::string ProgramPath();

 private:
  pid_t m_pid = -1;
  std::filesystem::path m_folder;
  std::filesystem::path m_netns;
};

// Starts server_test_member NAME PASSWORD ROOM; its output goes to `output`.
// The pid, or -1.
pid_t StartMemberProcess(const std::string& name, const std::string& password, const std::string& room,
                         const std::filesystem::path& output);

// Runs DIZ with `args` to its end; the exit code (or -1 on failure to run).
int RunProgram(const std::vector<std::string>& args, std::chrono::milliseconds timeout,
               std::string* output = nullptr);

}  // namespace testclient
