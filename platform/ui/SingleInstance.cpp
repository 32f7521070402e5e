#include "ui/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ui {
namespace {

constexpr char kRequest[] = "SHOW\n";

socklen_t MakeAddress(const std::string& address, sockaddr_un& out) {
  std::memset(&out, 0, sizeof out);
  out.sun_family = AF_UNIX;
  const size_t n = std::min(address.size(), sizeof out.sun_path);
  std::memcpy(out.sun_path, address.data(), n);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n);
}

// Waits until `fd` is readable; false at the deadline.
bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

SingleInstance::SingleInstance(std::string name) {
  m_address.push_back('\0');
  m_address += name + "." + std::to_string(::getuid());
}

SingleInstance::~SingleInstance() {
  if (m_thread.joinable()) {
    m_thread.request_stop();
    char c = 0;
    (void)!::write(m_wake[1], &c, 1);
    m_thread.join();
  }
  for (int fd : {m_listen, m_wake[0], m_wake[1]})
    if (fd >= 0) ::close(fd);
}

SingleInstance::Result SingleInstance::Claim(MessageWindow& window, uint32_t messageId,
                                             std::chrono::milliseconds answerTimeout) {
  sockaddr_un addr;
  const socklen_t len = MakeAddress(m_address, addr);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Result::First;  // nothing to coordinate with: run
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(fd, 8) == 0 &&
      ::pipe2(m_wake, O_CLOEXEC) == 0) {
    m_listen = fd;
    m_thread =
        std::jthread([this, &window, messageId](std::stop_token stop) { Serve(window, messageId, stop); });
    return Result::First;
  }
  const bool held = errno == EADDRINUSE;
  ::close(fd);
  if (!held) return Result::First;

  fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Result::FirstStaysHidden;
  Result result = Result::FirstStaysHidden;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
    WriteAll(fd, kRequest, sizeof kRequest - 1);
    char answer = 0;
    if (WaitReadable(fd, answerTimeout) && ::recv(fd, &answer, 1, 0) == 1 && answer == '1')
      result = Result::FirstCameForward;
  }
  ::close(fd);
  return result;
}

void SingleInstance::Serve(MessageWindow& window, uint32_t messageId, std::stop_token stop) {
  while (!stop.stop_requested()) {
    pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    int peer = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    // A peer that sends nothing within a second is dropped; it cannot hold
    // the first instance up.
    char request[sizeof kRequest] = {};
    size_t got = 0;
    while (got < sizeof kRequest - 1 && WaitReadable(peer, std::chrono::milliseconds(1000))) {
      ssize_t n = ::recv(peer, request + got, sizeof kRequest - 1 - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got == sizeof kRequest - 1 && std::memcmp(request, kRequest, got) == 0) {
      auto shown = window.Send(messageId, 0, 0, {}, stop);
      const char answer = shown && *shown ? '1' : '0';
      WriteAll(peer, &answer, 1);
    }
    ::close(peer);
  }
}

}  // namespace ui
