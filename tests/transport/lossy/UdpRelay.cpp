#include "UdpRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace lossy {
namespace {

int bindLoopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int size = 8 << 20;
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

UdpRelay::UdpRelay(std::uint16_t serverPort, std::uint64_t seed) : m_rng(seed) {
  m_server.sin_family = AF_INET;
  m_server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  m_server.sin_port = htons(serverPort);
  std::uint16_t upstreamPort = 0;
  m_front = bindLoopback(m_frontPort);
  m_upstream = bindLoopback(upstreamPort);
  if (m_front < 0 || m_upstream < 0 || ::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) return;
  m_ok = true;
  m_thread = std::thread([this] { run(); });
}

UdpRelay::~UdpRelay() {
  m_stop = true;
  if (m_wake[1] >= 0) (void)!::write(m_wake[1], "x", 1);
  if (m_thread.joinable()) m_thread.join();
  for (int fd : {m_front, m_upstream, m_wake[0], m_wake[1]})
    if (fd >= 0) ::close(fd);
}

void UdpRelay::setImpairment(Direction d, const Impairment& imp) {
  std::lock_guard<std::mutex> g(m_lock);
  m_imp[static_cast<int>(d)] = imp;
}

void UdpRelay::restartStalls() {
  std::lock_guard<std::mutex> g(m_lock);
  m_started = std::chrono::steady_clock::now();
}

void UdpRelay::setHook(Hook hook) {
  std::lock_guard<std::mutex> g(m_lock);
  m_hook = std::move(hook);
}

RelayCounts UdpRelay::counts(Direction d) const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_counts[static_cast<int>(d)];
}

void UdpRelay::inject(Direction d, Datagram bytes) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_queue.emplace(std::chrono::steady_clock::now(), Pending{d, std::move(bytes)});
  }
  (void)!::write(m_wake[1], "x", 1);
}

void UdpRelay::run() {
  while (!m_stop) {
    int timeoutMs = 50;
    {
      std::lock_guard<std::mutex> g(m_lock);
      if (!m_queue.empty()) {
        const auto wait = m_queue.begin()->first - std::chrono::steady_clock::now();
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        timeoutMs = ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, 50));
      }
    }
    pollfd fds[3] = {{m_front, POLLIN, 0}, {m_upstream, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    ::poll(fds, 3, timeoutMs);
    if (fds[2].revents) {
      char drain[64];
      while (::read(m_wake[0], drain, sizeof drain) > 0) {
      }
    }
    if (fds[0].revents & POLLIN) receive(m_front, Direction::ToServer);
    if (fds[1].revents & POLLIN) receive(m_upstream, Direction::ToClient);
    sendDue();
  }
}

void UdpRelay::receive(int fd, Direction dir) {
  // Up to a bounded burst per wake, so one direction cannot starve the other.
  static thread_local std::uint8_t buf[65536];
  for (int i = 0; i < 256; ++i) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    Datagram d(buf, buf + n);
    if (dir == Direction::ToServer && !m_clientKnown) {
      m_client = from;
      m_clientKnown = true;
    }
    schedule(dir, std::move(d), std::chrono::steady_clock::now());
  }
}

void UdpRelay::schedule(Direction dir, Datagram bytes, TimePoint now) {
  Hook hook;
  {
    std::lock_guard<std::mutex> g(m_lock);
    hook = m_hook;
  }
  // The hook runs unlocked so it may call inject().
  const bool dropByHook = hook && hook(dir, bytes);
  std::lock_guard<std::mutex> g(m_lock);
  const int k = static_cast<int>(dir);
  const Impairment& imp = m_imp[k];
  RelayCounts& c = m_counts[k];
  std::uniform_real_distribution<double> pct(0.0, 100.0);
  if (dropByHook || pct(m_rng) < imp.lossPercent) {
    ++c.dropped;
    return;
  }
  TimePoint when = now + std::chrono::milliseconds(imp.delayMs);
  if (imp.jitterMs > 0)
    when += std::chrono::microseconds(std::uniform_int_distribution<int>(0, imp.jitterMs * 1000)(m_rng));
  if (imp.stallEveryMs > 0 && imp.stallMs > 0) {
    const auto period = std::chrono::milliseconds(imp.stallEveryMs);
    const auto phase = (now - m_started) % period;
    if (phase < std::chrono::milliseconds(imp.stallMs))
      when = std::max(when, now - phase + std::chrono::milliseconds(imp.stallMs));
  }
  if (pct(m_rng) < imp.reorderPercent) {
    when += std::chrono::milliseconds(imp.reorderHoldMs);
    ++c.reordered;
  }
  if (pct(m_rng) < imp.duplicatePercent) {
    ++c.duplicated;
    m_queue.emplace(when + std::chrono::milliseconds(imp.duplicateGapMs), Pending{dir, bytes});
  }
  ++c.forwarded;
  m_queue.emplace(when, Pending{dir, std::move(bytes)});
}

void UdpRelay::sendDue() {
  const auto now = std::chrono::steady_clock::now();
  for (;;) {
    Pending p;
    {
      std::lock_guard<std::mutex> g(m_lock);
      if (m_queue.empty() || m_queue.begin()->first > now) return;
      p = std::move(m_queue.begin()->second);
      m_queue.erase(m_queue.begin());
    }
    transmit(p);
  }
}

void UdpRelay::transmit(const Pending& p) {
  if (p.dir == Direction::ToServer) {
    ::sendto(m_upstream, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&m_server),
             sizeof m_server);
  } else if (m_clientKnown) {
    ::sendto(m_front, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&m_client),
             sizeof m_client);
  }
}

bool readHeader(const UdpRelay::Datagram& d, WireHeader& h) {
  if (d.size() < 16) return false;
  std::memcpy(&h.id, d.data(), 4);
  std::memcpy(&h.seq, d.data() + 4, 4);
  std::memcpy(&h.typeWord, d.data() + 8, 4);
  std::memcpy(&h.last, d.data() + 12, 4);
  return true;
}

UdpRelay::Datagram makeDatagram(const WireHeader& h, std::size_t totalBytes, std::uint8_t fill) {
  UdpRelay::Datagram d(std::max<std::size_t>(totalBytes, 16), fill);
  std::memcpy(d.data(), &h.id, 4);
  std::memcpy(d.data() + 4, &h.seq, 4);
  std::memcpy(d.data() + 8, &h.typeWord, 4);
  std::memcpy(d.data() + 12, &h.last, 4);
  d.resize(totalBytes);
  return d;
}

}  // namespace lossy
