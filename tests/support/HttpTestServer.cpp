#include "support/HttpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace httptest {

bool Connection::Send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void Connection::WaitForClose() { WaitForClose(-1); }

bool Connection::WaitForClose(int ms) {
  char buf[4096];
  for (;;) {
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    const int rc = ::poll(fds, 2, ms);
    if (rc < 0 && errno == EINTR) continue;
    if (rc == 0) return false;
    if (fds[1].revents) return true;
    if (fds[0].revents) {
      const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
      if (n <= 0) return true;
    }
  }
}

std::string Connection::Peer() const {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET)
    return {};
  char text[INET_ADDRSTRLEN] = {};
  return ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text) ? text : "";
}

bool Connection::ReadRequest() {
  char buf[4096];
  while (m_request.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents) return false;
    const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    m_request.append(buf, static_cast<size_t>(n));
  }
  return true;
}

HttpTestServer::HttpTestServer(Script script, uint16_t port, bool accept, const char* address)
    : m_script(std::move(script)) {
  if (::pipe2(m_stop, O_CLOEXEC) != 0) return;
  m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listen < 0) return;
  const int one = 1;
  ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  socklen_t len = sizeof addr;
  if (::inet_pton(AF_INET, address, &addr.sin_addr) != 1 ||
      ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_listen, accept ? 16 : 0) != 0 ||
      ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(m_listen);
    m_listen = -1;
    return;
  }
  m_port = ntohs(addr.sin_port);
  if (accept) m_acceptThread = std::thread(&HttpTestServer::AcceptLoop, this);
}

HttpTestServer::~HttpTestServer() {
  if (m_stop[1] >= 0) (void)!::write(m_stop[1], "x", 1);
  if (m_acceptThread.joinable()) m_acceptThread.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    threads.swap(m_threads);
  }
  for (auto& t : threads) t.join();
  for (int fd : m_fillers) ::close(fd);
  if (m_listen >= 0) ::close(m_listen);
  for (int fd : m_stop)
    if (fd >= 0) ::close(fd);
}

std::string HttpTestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string HttpTestServer::LastRequest() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_lastRequest;
}

void HttpTestServer::FillBacklog() {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(m_port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 4; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    m_fillers.push_back(fd);
  }
}

void HttpTestServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++m_accepted;
    std::lock_guard<std::mutex> lock(m_lock);
    m_threads.emplace_back([this, fd] {
      Connection c(fd, m_stop[0]);
      if (c.ReadRequest()) {
        {
          std::lock_guard<std::mutex> l(m_lock);
          m_lastRequest = c.Request();
        }
        if (m_script) m_script(c);
      }
      ::close(fd);
    });
  }
}

bool EnterOwnNetworkNamespace(std::string* why) {
  if (::unshare(CLONE_NEWNET) != 0) {
    *why = std::string("cannot make a network namespace: ") + std::strerror(errno);
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  if (up && !(ifr.ifr_flags & IFF_UP)) {
    ifr.ifr_flags |= IFF_UP;
    up = ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
  }
  if (fd >= 0) ::close(fd);
  if (!up) *why = std::string("cannot bring loopback up: ") + std::strerror(errno);
  return up;
}

}  // namespace httptest

namespace httptest {

bool UseOwnHostsFile(const std::string& content, std::string* why) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    *why = std::string("cannot make a mount namespace: ") + std::strerror(errno);
    return false;
  }
  char path[] = "/tmp/tandora-hosts-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) {
    *why = std::string("cannot write a hosts file: ") + std::strerror(errno);
    return false;
  }
  const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::close(fd);
  const bool mounted = written && ::mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
  if (!mounted) *why = std::string("cannot mount the hosts file: ") + std::strerror(errno);
  ::unlink(path);  // the mount keeps the file while the process lives
  return mounted;
}

}  // namespace httptest
