#include "diz/relay/WirelayConnection.h"

#include <arpa/inet.h>

#include <mutex>

#include "sys/Tick.h"

WirelayConnection::WirelayConnection(CZqNetwork_U_Socket* socket) : m_socket(socket) {
  m_socket->AddRef();
  const sockaddr_in* a = m_socket->RAddr();
  m_address = ntohl(a->sin_addr.s_addr);
  m_port = ntohs(a->sin_port);
}

WirelayConnection::~WirelayConnection() { m_socket->Release(); }

bool WirelayConnection::Send(const void* data, size_t size) {
  if (size == 0 || size > UINT32_MAX || m_stalled) return false;
  {
    std::lock_guard lock(m_socket->m_SendLock);
    if (m_socket->m_SendQueue.Count() + size / CZqNetwork_U_Dg::kMaxPayload >= kMaxWaitingDatagrams)
      m_stalled = true;
  }
  if (m_stalled) return false;
  return m_socket->Send(static_cast<const char*>(data), static_cast<uint32_t>(size), 0) != 0;
}

bool WirelayConnection::SendNoWait(const void* data, size_t size) {
  if (size == 0 || size > UINT32_MAX) return false;
  return m_socket->Send(static_cast<const char*>(data), static_cast<uint32_t>(size), 0) != 0;
}

uint32_t WirelayConnection::QueueAge() {
  std::lock_guard lock(m_socket->m_SendLock);
  if (m_socket->m_SendQueue.Count() == 0) return 0;
  return sys::TickCount32() - m_socket->m_SendQueue.First()->m_nTick;
}

bool WirelayConnection::QueueEmpty() {
  std::lock_guard lock(m_socket->m_SendLock);
  return m_socket->m_SendQueue.Count() == 0;
}

void WirelayConnection::RemoteAddress(uint32_t& ipv4, uint16_t& port) {
  const sockaddr_in a = m_socket->RemoteAddr();
  ipv4 = ntohl(a.sin_addr.s_addr);
  port = ntohs(a.sin_port);
}

bool WirelayConnection::IsOpen() const { return m_socket->State() != CZqNetwork_U_Socket::STATE_CLOSED; }

void WirelayConnection::RequestClose() {
  if (!m_closeRequested.exchange(true)) {
    uint32_t now = sys::TickCount32();
    m_closeRequestedAt = now ? now : 1;
  }
}

bool WirelayConnection::Drained() { return m_socket->Acknowledged(); }

std::string WirelayConnection::Describe() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u:%u", m_address >> 24, (m_address >> 16) & 255,
                (m_address >> 8) & 255, m_address & 255, m_port);
  return buf;
}
