// A PeerConnection over one accepted transport connection. It holds a
// reference of its own on the connection, so the conference state can keep
// and send to it after the listener has reaped the connection (sends then
// fail quietly). Every send queues without waiting; the queue of datagrams
// not yet transmitted is bounded (kMaxWaitingDatagrams): a record that would
// go past it is refused and the connection marked stalled.
#pragma once

#include <atomic>
#include <cstdint>

#include "diz/conference/PeerConnection.h"
#include "transport/CZqNetwork_U_Socket.h"

class WirelayConnection : public PeerConnection {
 public:
  // Datagrams (of at most 1 KB) that may wait to be transmitted; a room list
  // or an administration answer of the largest kind takes far fewer.
  static constexpr uint32_t kMaxWaitingDatagrams = 4096;

  explicit WirelayConnection(CZqNetwork_U_Socket* socket);
  ~WirelayConnection() override;
  WirelayConnection(const WirelayConnection&) = delete;
  WirelayConnection& operator=(const WirelayConnection&) = delete;

  bool Send(const void* data, size_t size) override;
  // Queues without the bound: media data, whose relays skip a subscriber
  // whose queue has waited too long instead.
  bool SendNoWait(const void* data, size_t size);
  bool Stalled() const override { return m_stalled.load(); }
  // Marks the connection stalled (the listener closes it).
  void MarkStalled() { m_stalled = true; }
  // Milliseconds since the oldest datagram still waiting in the send queue
  // was queued; 0 when nothing waits.
  uint32_t QueueAge();
  bool QueueEmpty();
  // The peer's address as it is now (host order).
  void RemoteAddress(uint32_t& ipv4, uint16_t& port);
  bool IsOpen() const override;
  void RequestClose() override;
  bool CloseRequested() const override { return m_closeRequested.load(); }
  uint32_t RemoteIPv4() const override { return m_address; }
  std::string Describe() const override;

  // Nothing queued or unacknowledged is left to send.
  bool Drained();
  // Milliseconds (monotonic) when RequestClose was first called.
  uint32_t CloseRequestedAt() const { return m_closeRequestedAt.load(); }
  CZqNetwork_U_Socket* Socket() const { return m_socket; }

 private:
  CZqNetwork_U_Socket* m_socket;
  uint32_t m_address = 0;
  uint16_t m_port = 0;
  std::atomic<bool> m_stalled{false};
  std::atomic<bool> m_closeRequested{false};
  std::atomic<uint32_t> m_closeRequestedAt{0};
};
