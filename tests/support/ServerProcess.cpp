#include "support/ServerProcess.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "common/ado/AdoVariant.h"
#include "common/ado/CAdoConnection.h"
#include "common/ado/CAdoRecordSet.h"
#include "diz/database/DatabaseSchema.h"
#include "diz/database/StoredPassword.h"
#include "support/BuildPath.h"
#include "support/TestSupport.h"

namespace testclient {

bool EnterOwnNetworkNamespace() { return testsupport::enterOwnNetworkNamespace(); }

bool MakeTestDatabase(const std::filesystem::path& folder, const std::string& adminPassword,
                      const std::vector<TestUser>& users, const std::vector<TestRoom>& rooms,
                      std::string* error) {
  const std::string path = (folder / "TandoraDB.mdb").string();
  std::string err;
  if (!CreateDatabaseFile(path, HashStoredPassword(adminPassword), &err)) {
    if (error) *error = err;
    return false;
  }
  CAdoConnection c;
  if (!c.ConnectAccess(path)) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  auto text = [](const std::string& s) { return AdoValue::Text(s); };
  auto date = [](const std::string& s) { return s.empty() ? AdoValue::Null() : AdoValue::Text(s); };
  for (const TestUser& u : users) {
    if (!c.Execute("INSERT INTO t_usermanager (username, userpw, isChairMan, deptID, phone, roomID) "
                   "VALUES (?, ?, ?, ?, '', ?)",
                   {text(u.name), text(HashStoredPassword(u.password)), AdoValue::I4(u.isChairMan),
                    AdoValue::I4(u.deptId), AdoValue::I4(u.roomId)})) {
      if (error) *error = "user " + u.name + ": " + c.GetLastErrorText();
      return false;
    }
  }
  for (const TestRoom& r : rooms) {
    if (!c.Execute(
            "INSERT INTO t_userroom (roomID, roomname, ispw, roompw, type, limitVideo, limitFile, beginTime, "
            "endTime, attendnum, roomDeptID, roomDeptShow, postUsername, content, onlineNum) "
            "VALUES (?, ?, ?, ?, ?, 512, 256, ?, ?, ?, ?, ?, ?, '', 0)",
            {AdoValue::I4(r.roomId), text(r.name), text(r.ispw),
             text(r.password.empty() ? "" : HashStoredPassword(r.password)), AdoValue::I4(r.type),
             date(r.beginTime), date(r.endTime), AdoValue::I4(r.attendNum), AdoValue::I4(r.roomDeptId),
             AdoValue::I4(r.roomDeptShow), text(r.creator)})) {
      if (error) *error = "room " + r.name + ": " + c.GetLastErrorText();
      return false;
    }
  }
  c.Close();
  return true;
}

void WriteSettings(const std::filesystem::path& folder, const std::map<std::string, std::string>& keys) {
  std::ofstream out(folder / "DIZ.ini", std::ios::binary | std::ios::trunc);
  out << "[DIZ]\r\n";
  for (const auto& [k, v] : keys) out << k << "=" << v << "\r\n";
}

std::vector<std::string> QueryRows(const std::filesystem::path& folder, const std::string& sql,
                                   const std::vector<AdoValue>& params) {
  std::vector<std::string> rows;
  CAdoConnection c;
  if (!c.ConnectAccess((folder / "TandoraDB.mdb").string())) return rows;
  SetAdoAnsiCodePage(65001);
  CAdoRecordSet rs(&c);
  if (rs.Open(sql, params)) {
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row;
      for (long i = 0; i < rs.GetFieldsCount(); ++i) {
        AdoValue v;
        std::string text;
        if (rs.GetFieldValue(i, v) && !v.isNull()) rs.GetFieldString(i, text);
        row += (i ? "|" : "") + (v.isNull() ? std::string("NULL") : text);
      }
      rows.push_back(row);
    }
  }
  SetAdoAnsiCodePage(936);
  return rows;
}

std::vector<std::string> LoginRecords(const std::filesystem::path& folder) {
  return QueryRows(folder, "SELECT username, roomname, type FROM t_login_info ORDER BY loginID");
}

int OnlineCount(const std::filesystem::path& folder, int roomId) {
  CAdoConnection c;
  if (!c.ConnectAccess((folder / "TandoraDB.mdb").string())) return -1;
  CAdoRecordSet rs(&c);
  long count = -1;
  if (rs.Open("SELECT onlineNum FROM t_userroom WHERE roomID = ?", {AdoValue::I4(roomId)}) && !rs.IsEOF())
    rs.GetFieldLong("onlineNum", count);
  return static_cast<int>(count);
}

std::string ServerProcess::ProgramPath() { return DIZ_PROGRAM_PATH; }

ServerProcess::~ServerProcess() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
}

bool ServerProcess::Start(const std::filesystem::path& folder, const std::vector<std::string>& extraArgs,
                          bool window) {
  m_folder = folder;
  std::vector<std::string> args = {ProgramPath(), "--home", folder.string()};
  if (!window) args.insert(args.begin() + 1, "--headless");
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  // nsenter enters the namespace and becomes the server (no fork).
  if (!m_netns.empty()) args.insert(args.begin(), {"/usr/bin/nsenter", "--net=" + m_netns.string()});
  const std::string outPath = (folder / "stdout.txt").string();
  // The output of an earlier start must not be taken for this one's.
  std::filesystem::remove(outPath);
  const pid_t pid = testsupport::spawn(args, outPath);
  if (pid < 0) return false;
  m_pid = pid;
  return true;
}

std::string ServerProcess::Output() const {
  std::ifstream in(m_folder / "stdout.txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ServerProcess::WaitListening(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Output().find("Stop it with") != std::string::npos) return true;
    int status = 0;
    if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool ServerProcess::Signal(int signalNumber) { return m_pid > 0 && ::kill(m_pid, signalNumber) == 0; }

std::optional<int> ServerProcess::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (m_pid > 0) {
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1 - WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

pid_t StartMemberProcess(const std::string& name, const std::string& password, const std::string& room,
                         const std::filesystem::path& output) {
  return testsupport::spawn({MEMBER_PROGRAM_PATH, name, password, room}, output, false);
}

int RunProgram(const std::vector<std::string>& args, std::chrono::milliseconds timeout, std::string* output) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const testsupport::ParentTie tie;
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    tie.InChild();
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    std::vector<std::string> all = {ServerProcess::ProgramPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  bool done = false;
  while (!done) {
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      done = true;
      while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    } else if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ::close(pipeFds[0]);
      return -1;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ::close(pipeFds[0]);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testclient
