#include "update/ProductProcess.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "common/update/StartUpdater.h"

namespace {

struct DirClose {
  void operator()(DIR* d) const { closedir(d); }
};

// Straight system calls: this C library's declarations of the two lack C
// linkage in C++.
int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfdSignal(int fd, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
}

std::string exeOf(pid_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  char buf[4096];
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n > 0 && n < static_cast<ssize_t>(sizeof buf) ? std::string(buf, static_cast<size_t>(n))
                                                       : std::string();
}

}  // namespace

bool ProductProcess::isOurs(pid_t pid) const {
  struct stat st {};
  const std::string dir = "/proc/" + std::to_string(pid);
  // The owner of /proc/<pid> is the process's effective user.
  return ::stat(dir.c_str(), &st) == 0 && st.st_uid == ::geteuid() && exeOf(pid) == m_program;
}

std::optional<pid_t> ProductProcess::Find() const {
  std::unique_ptr<DIR, DirClose> proc(::opendir("/proc"));
  if (!proc) return std::nullopt;
  const pid_t self = ::getpid();
  while (dirent* e = ::readdir(proc.get())) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == self) continue;
    if (isOurs(static_cast<pid_t>(pid))) return static_cast<pid_t>(pid);
  }
  return std::nullopt;
}

bool ProductProcess::Stop(pid_t pid, std::chrono::milliseconds grace) const {
  // A pidfd names this very process: a pid used again meanwhile is not hit.
  const int fd = pidfdOpen(pid);
  if (fd < 0) return errno == ESRCH;
  if (!isOurs(pid)) {
    ::close(fd);
    return true;
  }
  // The fd becomes readable when the process has ended (a zombie counts).
  auto ended = [fd](int ms) {
    pollfd p{fd, POLLIN, 0};
    int rc;
    while ((rc = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {
    }
    return rc > 0;
  };
  bool gone = pidfdSignal(fd, SIGTERM) != 0 && errno == ESRCH;
  if (!gone) gone = ended(static_cast<int>(grace.count()));
  if (!gone) {
    pidfdSignal(fd, SIGKILL);
    gone = ended(5000);
  }
  ::close(fd);
  return gone;
}

bool ProductProcess::Start(const std::vector<std::string>& args, std::string* error) const {
  return update::StartProgram(m_program, args, error);
}
