#include "office/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

extern char** environ;

namespace office {

namespace {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Owners of the spawn attributes, freed on every path.
struct SpawnAttr {
  posix_spawnattr_t attr;
  SpawnAttr() { posix_spawnattr_init(&attr); }
  ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
};
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

void setLimit(pid_t pid, int resource, uint64_t value) {
  if (value == 0) return;
  rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  ::prlimit(pid, static_cast<__rlimit_resource>(resource), &limit, nullptr);
}

}  // namespace

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::vector<std::string>& argv, const Limits& limits, bool pipes,
                         std::string& error, int* errorNumber, const std::vector<std::string>& environment) {
  if (m_pid > 0 || argv.empty()) return false;
  int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
  if (pipes && (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)) {
    error = std::strerror(errno);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
      if (fd >= 0) ::close(fd);
    return false;
  }
  SpawnActions actions;
  if (pipes) {
    posix_spawn_file_actions_adddup2(&actions.actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions.actions, fromChild[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions.actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions.actions, 2, "/dev/null", O_WRONLY, 0);
  // The client's sockets and files stay with the client.
  posix_spawn_file_actions_addclosefrom_np(&actions.actions, 3);

  SpawnAttr attr;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr.attr, &none);
  posix_spawnattr_setsigdefault(&attr.attr, &all);
  posix_spawnattr_setpgroup(&attr.attr, 0);
  posix_spawnattr_setflags(&attr.attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> kept;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& o : environment)
      if (entry.substr(0, entry.find('=') + 1) == std::string_view(o).substr(0, o.find('=') + 1))
        replaced = true;
    if (!replaced) kept.emplace_back(entry);
  }
  kept.insert(kept.end(), environment.begin(), environment.end());
  std::vector<char*> env;
  for (auto& e : kept) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  const bool search = argv[0].find('/') == std::string::npos;
  const int rc = search ? posix_spawnp(&pid, args[0], &actions.actions, &attr.attr, args.data(), env.data())
                        : posix_spawn(&pid, args[0], &actions.actions, &attr.attr, args.data(), env.data());
  if (pipes) {
    ::close(toChild[0]);
    ::close(fromChild[1]);
  }
  if (rc != 0) {
    error = std::strerror(rc);
    if (errorNumber) *errorNumber = rc;
    if (pipes) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
    }
    return false;
  }
  // The spawn returns once the child has started the program: the limits
  // are in place before that program can start anything of its own.
  setLimit(pid, RLIMIT_AS, limits.addressSpaceBytes);
  setLimit(pid, RLIMIT_CPU, limits.cpuSeconds);
  m_pid = pid;
  m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pipes) {
    m_in = toChild[1];
    m_out = fromChild[0];
  }
  return true;
}

void ChildProcess::CloseIn() { closeFd(m_in); }

void ChildProcess::closePipes() {
  closeFd(m_in);
  closeFd(m_out);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout, std::stop_token stop) {
  if (m_pid <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    // Seen ended but not reaped: until it is, its id (the group's) cannot
    // go to another process, so the group kill below hits only its own.
    siginfo_t info{};
    const int r = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r == 0 && info.si_pid == m_pid) break;
    if (r < 0 && errno != EINTR) {
      // Not ours to wait for (any more): nothing of it is killed.
      m_pid = -1;
      closeFd(m_pidfd);
      closePipes();
      return -1;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stop.stop_requested()) return std::nullopt;
    if (m_pidfd >= 0) {
      pollfd p{m_pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
    } else {
      ::usleep(static_cast<useconds_t>(std::min<int64_t>(left.count(), 10)) * 1000);
    }
  }
  // What the child left running in its group ends with it.
  ::kill(-m_pid, SIGKILL);
  while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
  closeFd(m_pidfd);
  closePipes();
  return status;
}

void ChildProcess::Kill() {
  if (m_pid <= 0) return;
  ::kill(-m_pid, SIGKILL);
  ::kill(m_pid, SIGKILL);
  int status = 0;
  while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
  closeFd(m_pidfd);
  closePipes();
}

bool GroupGone(pid_t group) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return true;
  bool gone = true;
  while (dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid pgrp ...: comm may hold blanks and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long ppid = 0, pgrp = 0;
    rest >> state >> ppid >> pgrp;
    if (pgrp == group && state != 'Z' && state != 'X') {
      gone = false;
      break;
    }
  }
  ::closedir(proc);
  return gone;
}

}  // namespace office
