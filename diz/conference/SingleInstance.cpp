#include "diz/conference/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

SingleInstance::SingleInstance(std::string folder) : m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance() {
  Stop();
  if (m_lockFd >= 0) ::close(m_lockFd);
}

std::string SingleInstance::socketPath() const { return m_folder + "/" + kSocketName; }

bool SingleInstance::Acquire() {
  if (m_lockFd >= 0) return true;
  const std::string path = m_folder + "/" + kLockName;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  m_lockFd = fd;
  return true;
}

namespace {
bool fillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  return true;
}
}  // namespace

bool SingleInstance::NotifyRunning(const std::string& message) {
  sockaddr_un addr;
  if (!fillAddress(socketPath(), addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
  ::close(fd);
  return ok;
}

bool SingleInstance::Listen(std::function<void(const std::string&)> onMessage) {
  if (m_lockFd < 0 || m_listenFd >= 0) return false;
  sockaddr_un addr;
  const std::string path = socketPath();
  if (!fillAddress(path, addr)) return false;
  // Holding the lock, a socket file left behind is ours to replace.
  ::unlink(path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return false;
  }
  m_listenFd = fd;
  m_onMessage = std::move(onMessage);
  m_stop = false;
  m_thread = std::thread([this] { listenThread(); });
  return true;
}

void SingleInstance::listenThread() {
  while (!m_stop) {
    pollfd p{m_listenFd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    char buf[64];
    std::string message;
    pollfd c{client, POLLIN, 0};
    // A peer that connects and sends nothing is given a moment only.
    while (message.size() < 64 && ::poll(&c, 1, 500) > 0) {
      ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      message.append(buf, static_cast<size_t>(n));
    }
    ::close(client);
    if (m_onMessage) m_onMessage(message);
  }
}

void SingleInstance::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_listenFd >= 0) {
    ::close(m_listenFd);
    m_listenFd = -1;
    ::unlink(socketPath().c_str());
  }
}
