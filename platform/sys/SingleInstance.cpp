#include "sys/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sys {
namespace {

// A request is one line; longer ones are cut here.
constexpr size_t kMaxRequest = 64;
// A peer that sends nothing is given this long, so it cannot hold the first
// instance up.
constexpr auto kRequestWait = std::chrono::milliseconds(1000);

// A stable digest of a folder's path (FNV-1a, 64 bits), as hexadecimal text.
std::string pathDigest(const std::string& path) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The address of `path` (a file) or of an abstract name; 0 when it does not fit.
socklen_t makeAddress(const std::string& address, bool abstract, sockaddr_un& out) {
  std::memset(&out, 0, sizeof out);
  out.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (address.size() + offset >= sizeof out.sun_path) return 0;
  std::memcpy(out.sun_path + offset, address.data(), address.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + address.size() +
                                (abstract ? 0 : 1));
}

bool waitReadable(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

bool writeAll(int fd, const std::string& text) {
  const char* data = text.data();
  size_t size = text.size();
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads up to a newline, the peer's close, `limit` bytes or the deadline.
std::string readLine(int fd, std::chrono::milliseconds timeout, size_t limit) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (text.size() < limit) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !waitReadable(fd, left)) break;
    char buf[64];
    const ssize_t n = ::recv(fd, buf, std::min(sizeof buf, limit - text.size()), 0);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.find('\n') != std::string::npos) break;
  }
  const size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace

SingleInstance::SingleInstance(const ForUser& place)
    : m_address(place.name + "." + std::to_string(::getuid())), m_abstract(true), m_abstractSocket(true) {}

SingleInstance::SingleInstance(const InFolder& place)
    : m_lockPath(place.folder + "/" + place.name + ".lock"),
      m_address(place.folder + "/" + place.name + ".sock"),
      m_abstract(false),
      m_abstractSocket(m_address.size() >= sizeof(sockaddr_un::sun_path)) {
  // A socket file's path is limited to the size of sun_path: in a folder
  // deeper than that the socket takes an abstract name of the folder, so
  // that later starts still reach the first.
  if (m_abstractSocket)
    m_address = place.name + ".sock." + std::to_string(::getuid()) + "." + pathDigest(place.folder);
}

SingleInstance::~SingleInstance() {
  Stop();
  if (m_listenFd >= 0) ::close(m_listenFd);
  if (m_lockFd >= 0) ::close(m_lockFd);
}

bool SingleInstance::Acquire() {
  if (m_lockFd >= 0 || (m_abstract && m_listenFd >= 0)) return true;
  if (m_abstract) {
    // The bound name is the lock: a second bind fails while the first lives.
    sockaddr_un addr;
    const socklen_t len = makeAddress(m_address, true, addr);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (len == 0 || fd < 0) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
      ::close(fd);
      return false;
    }
    m_listenFd = fd;
    return true;
  }
  const int fd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  m_lockFd = fd;
  return true;
}

bool SingleInstance::Listen(Handler handler) {
  if (m_thread.Running()) return false;
  if (m_abstract ? m_listenFd < 0 : m_lockFd < 0) return false;
  if (!m_abstract) {
    sockaddr_un addr;
    const socklen_t len = makeAddress(m_address, m_abstractSocket, addr);
    if (len == 0) return false;
    // Holding the lock, a socket file left behind is ours to replace.
    if (!m_abstractSocket) ::unlink(m_address.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
      ::close(fd);
      return false;
    }
    m_listenFd = fd;
  }
  if (::listen(m_listenFd, 8) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) return false;
  m_handler = std::move(handler);
  m_thread.Start([this](WorkerThread& self) { serve(self.Token()); });
  return true;
}

void SingleInstance::Stop() {
  if (m_thread.Running()) {
    // The stop callback in serve() wakes its poll.
    m_thread.Stop();
  }
  for (int& fd : m_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (!m_abstract && m_listenFd >= 0) {
    ::close(m_listenFd);
    m_listenFd = -1;
    if (!m_abstractSocket) ::unlink(m_address.c_str());
  }
}

void SingleInstance::serve(std::stop_token stop) {
  std::stop_callback wake(stop, [this] {
    const char c = 0;
    (void)!::write(m_wake[1], &c, 1);
  });
  while (!stop.stop_requested()) {
    pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    const int peer = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    const std::string request = readLine(peer, kRequestWait, kMaxRequest);
    std::string answer;
    if (m_handler) answer = m_handler(request, stop);
    if (!answer.empty()) writeAll(peer, answer + "\n");
    ::close(peer);
  }
}

std::optional<std::string> SingleInstance::Ask(const std::string& request,
                                               std::chrono::milliseconds timeout) const {
  sockaddr_un addr;
  const socklen_t len = makeAddress(m_address, m_abstractSocket, addr);
  if (len == 0) return std::nullopt;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && writeAll(fd, request + "\n")) {
    // The holder answers with a line, or closes without one.
    answer = readLine(fd, timeout, kMaxRequest);
  }
  ::close(fd);
  return answer;
}

}  // namespace sys
