// One unconnected IPv4 UDP socket with batched receive and send. Receive
// reports truncated (oversized) datagrams so that callers can drop them, and
// turns every transient error into "nothing this time"; only a socket that
// was shut down or closed ends a receive loop.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace net {

// The most datagrams and bytes one cut run carries (the system's limits are
// 64 segments and one IPv4 datagram's payload).
constexpr int kMaxSegments = 64;
constexpr uint32_t kMaxSegmentedBytes = 60000;

class UdpSocket {
 public:
  // One datagram of a batch receive: the caller's buffer and, on return, the
  // bytes received, whether the datagram was longer than the buffer, and the
  // source address.
  struct RecvSlot {
    void* buf;
    uint32_t cap;
    uint32_t len;
    bool truncated;
    sockaddr_in from;
  };
  struct SendItem {
    const void* buf;
    uint32_t len;
    const sockaddr_in* to;
  };
  enum : int { kRecvRetry = 0, kRecvStopped = -1 };

  UdpSocket() = default;
  ~UdpSocket() { Close(); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  UdpSocket(UdpSocket&& o) noexcept : m_fd(o.m_fd), m_shut(o.m_shut.load()), m_segment(o.m_segment.load()) {
    o.m_fd = -1;
  }
  UdpSocket& operator=(UdpSocket&& o) noexcept;

  // Creates the socket, binds it, sets the receive time-out and asks for the
  // largest socket buffers. False (and no socket) on any failure.
  bool Open(const sockaddr_in& local, uint32_t recvTimeoutMs);
  bool IsOpen() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  // The bound local address.
  bool LocalAddr(sockaddr_in& out) const;

  // Wakes a thread blocked in RecvBatch (it returns kRecvStopped from then
  // on); sending still works, so close datagrams can go out afterwards.
  void ShutdownRead();
  // Shuts both directions down and closes; idempotent.
  void Close();

  // Waits (up to the receive time-out) for at least one datagram and takes
  // up to n at once. Returns the number received, kRecvRetry after a
  // time-out or a transient error, kRecvStopped once the socket is shut down
  // or closed.
  // With block false returns kRecvRetry at once when nothing is waiting.
  int RecvBatch(RecvSlot* slots, int n, bool block = true);
  // Sends one datagram; false when the system refused it (the datagram is
  // then lost, as on any network).
  bool SendTo(const void* buf, uint32_t len, const sockaddr_in& to);
  // Sends n datagrams with as few system calls as the system allows. A run
  // of datagrams to one address, all of one length but the last (which may
  // be shorter), passes the network stack once and is cut into the same
  // datagrams below it (UDP segmentation offload), where the system and the
  // path allow; the peer cannot tell.
  void SendBatch(const SendItem* items, int n);
  // Whether runs are still cut below (false once the system refused one).
  bool Segmenting() const { return m_segment.load(std::memory_order_relaxed); }

 private:
  int m_fd = -1;
  std::atomic<bool> m_shut{false};
  std::atomic<bool> m_segment{true};  // false once the system refused a cut run
};

}  // namespace net
