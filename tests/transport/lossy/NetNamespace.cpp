#include "NetNamespace.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace lossy {
namespace {

bool loopbackUp(std::string& error) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  if (ok) {
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
    ok = ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
  }
  if (!ok) error = std::string("loopback up: ") + std::strerror(errno);
  ::close(fd);
  return ok;
}

// Runs nft with one script argument; the child inherits this thread's
// namespace.
bool runNft(const std::string& script, std::string& error) {
  std::vector<char*> argv{const_cast<char*>("nft"), const_cast<char*>(script.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "nft", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = std::string("cannot run nft: ") + std::strerror(rc);
    return false;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "nft failed: " + script;
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<NetNamespace> NetNamespace::enter(std::string& whyNot) {
  const int previous = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (previous < 0) {
    whyNot = std::string("cannot open own namespace: ") + std::strerror(errno);
    return nullptr;
  }
  if (::unshare(CLONE_NEWNET) != 0) {
    whyNot = std::string("no network namespace (needs root): ") + std::strerror(errno);
    ::close(previous);
    return nullptr;
  }
  std::unique_ptr<NetNamespace> ns(new NetNamespace(previous));
  if (!loopbackUp(whyNot)) return nullptr;
  return ns;
}

NetNamespace::~NetNamespace() {
  ::setns(m_previous, CLONE_NEWNET);
  ::close(m_previous);
}

bool NetNamespace::dropUdpPercent(int percent, std::string& error) {
  std::string script = "flush ruleset";
  if (percent > 0)
    script +=
        "; add table inet lossy"
        "; add chain inet lossy in { type filter hook input priority 0 ; policy accept ; }"
        "; add rule inet lossy in meta l4proto udp numgen random mod 100 < " +
        std::to_string(percent) + " drop";
  return runNft(script, error);
}

}  // namespace lossy
