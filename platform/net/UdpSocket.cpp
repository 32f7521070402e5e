#include "net/UdpSocket.h"

#include <errno.h>
#include <netinet/udp.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace net {

UdpSocket& UdpSocket::operator=(UdpSocket&& o) noexcept {
  if (this != &o) {
    Close();
    m_fd = o.m_fd;
    m_shut.store(o.m_shut.load());
    m_segment.store(o.m_segment.load());
    o.m_fd = -1;
  }
  return *this;
}

bool UdpSocket::Open(const sockaddr_in& local, uint32_t recvTimeoutMs) {
  Close();
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return false;
  auto fail = [fd] {
    ::close(fd);
    return false;
  };
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) return fail();
  timeval tv{};
  tv.tv_sec = recvTimeoutMs / 1000;
  tv.tv_usec = (recvTimeoutMs % 1000) * 1000;
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) != 0) return fail();
  // The largest buffers the system grants (it clamps to its maximum); with
  // the privilege to do so, go beyond that maximum, which keeps bursts on a
  // busy endpoint from being dropped by the kernel.
  int largest = -1;
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &largest, sizeof(largest)) != 0) return fail();
  if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &largest, sizeof(largest)) != 0) return fail();
  int forced = 8 << 20;
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &forced, sizeof(forced));
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &forced, sizeof(forced));
  m_fd = fd;
  m_shut.store(false);
  return true;
}

bool UdpSocket::LocalAddr(sockaddr_in& out) const {
  socklen_t len = sizeof(out);
  return m_fd >= 0 && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&out), &len) == 0;
}

void UdpSocket::ShutdownRead() {
  if (m_fd >= 0) {
    m_shut.store(true);
    // An unconnected socket answers ENOTCONN but still wakes its readers.
    (void)::shutdown(m_fd, SHUT_RD);
  }
}

void UdpSocket::Close() {
  if (m_fd >= 0) {
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
  }
}

int UdpSocket::RecvBatch(RecvSlot* slots, int n, bool block) {
  constexpr int kMax = 64;
  if (n > kMax) n = kMax;
  mmsghdr msgs[kMax];
  iovec iov[kMax];
  for (int i = 0; i < n; ++i) {
    iov[i].iov_base = slots[i].buf;
    iov[i].iov_len = slots[i].cap;
    std::memset(&msgs[i], 0, sizeof(msgs[i]));
    msgs[i].msg_hdr.msg_name = &slots[i].from;
    msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    msgs[i].msg_hdr.msg_iov = &iov[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
  }
  int got = ::recvmmsg(m_fd, msgs, static_cast<unsigned>(n), block ? MSG_WAITFORONE : MSG_DONTWAIT, nullptr);
  if (got < 0) {
    if (errno == EBADF || errno == ENOTSOCK) return kRecvStopped;
    // Time-out, interruption, a reported ICMP error, a momentary shortage of
    // memory: none of them may end reception.
    return m_shut.load() ? kRecvStopped : kRecvRetry;
  }
  if (got == 0) return m_shut.load() ? kRecvStopped : kRecvRetry;
  int kept = 0;
  for (int i = 0; i < got; ++i) {
    RecvSlot& s = slots[i];
    s.len = msgs[i].msg_len;
    s.truncated = (msgs[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
    if (msgs[i].msg_hdr.msg_namelen != sizeof(sockaddr_in) || s.from.sin_family != AF_INET) {
      // A datagram with no IPv4 source (a shut-down wake-up) counts as none.
      s.len = 0;
      s.truncated = true;
    }
    ++kept;
  }
  if (m_shut.load()) return kRecvStopped;
  return kept;
}

bool UdpSocket::SendTo(const void* buf, uint32_t len, const sockaddr_in& to) {
  for (;;) {
    ssize_t r = ::sendto(m_fd, buf, len, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    if (r >= 0) return true;
    if (errno != EINTR) return false;
  }
}

namespace {

bool SameTo(const sockaddr_in* a, const sockaddr_in* b) {
  return a == b || (a->sin_addr.s_addr == b->sin_addr.s_addr && a->sin_port == b->sin_port);
}

// Datagrams to one address that the system may cut from one buffer: all of
// the first one's length but the last, which may be shorter.
int Segments(const UdpSocket::SendItem* items, int n) {
  const uint32_t size = items[0].len;
  uint32_t total = size;
  int k = 1;
  while (k < n && k < kMaxSegments && items[k - 1].len == size && items[k].len <= size &&
         total + items[k].len <= kMaxSegmentedBytes && SameTo(items[k].to, items[0].to)) {
    total += items[k].len;
    ++k;
  }
  return k;
}

}  // namespace

void UdpSocket::SendBatch(const SendItem* items, int n) {
  constexpr int kMax = 64;
  union Control {
    char buf[CMSG_SPACE(sizeof(uint16_t))];
    cmsghdr align;
  };
  while (n > 0) {
    mmsghdr msgs[kMax];
    iovec iov[kMax];
    Control control[kMax];
    int counts[kMax];
    const bool segment = m_segment.load(std::memory_order_relaxed);
    int k = 0;                     // messages
    int at = 0;                    // datagrams taken into them
    while (at < n && at < kMax) {  // no more datagrams than iovecs, so no more messages either
      const int c = segment ? Segments(items + at, std::min(n - at, kMax - at)) : 1;
      mmsghdr& m = msgs[k];
      std::memset(&m, 0, sizeof(m));
      m.msg_hdr.msg_name = const_cast<sockaddr_in*>(items[at].to);
      m.msg_hdr.msg_namelen = sizeof(sockaddr_in);
      m.msg_hdr.msg_iov = &iov[at];
      m.msg_hdr.msg_iovlen = static_cast<size_t>(c);
      for (int i = at; i < at + c; ++i) {
        iov[i].iov_base = const_cast<void*>(items[i].buf);
        iov[i].iov_len = items[i].len;
      }
      if (c > 1) {
        // One pass through the network stack for the whole run: on a relay
        // that is most of the cost of a datagram. The peer receives the same
        // datagrams, cut by the system or the interface.
        m.msg_hdr.msg_control = control[k].buf;
        m.msg_hdr.msg_controllen = sizeof(control[k].buf);
        cmsghdr* cm = CMSG_FIRSTHDR(&m.msg_hdr);
        cm->cmsg_level = SOL_UDP;
        cm->cmsg_type = UDP_SEGMENT;
        cm->cmsg_len = CMSG_LEN(sizeof(uint16_t));
        const uint16_t size = static_cast<uint16_t>(items[at].len);
        std::memcpy(CMSG_DATA(cm), &size, sizeof size);
      }
      counts[k++] = c;
      at += c;
    }
    int sent = ::sendmmsg(m_fd, msgs, static_cast<unsigned>(k), MSG_NOSIGNAL);
    if (sent <= 0) {
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && counts[0] > 1 &&
          (errno == EIO || errno == EINVAL || errno == EOPNOTSUPP || errno == EMSGSIZE)) {
        // The path cannot cut datagrams (no checksum offload, a tunnel, an
        // MTU below one datagram, which still goes in fragments, an old
        // system): from now on every datagram goes on its own.
        m_segment.store(false, std::memory_order_relaxed);
        continue;
      }
      // The first message was refused: skip it (it is lost, the peer's
      // acknowledgements bring it back) and go on with the rest.
      sent = 1;
    }
    int done = 0;
    for (int i = 0; i < sent; ++i) done += counts[i];
    items += done;
    n -= done;
  }
}

}  // namespace net
