#include "client/core/ChannelLink.h"

#include <arpa/inet.h>

#include <mutex>
#include <string>

#include "transport/CZqNetwork.h"
#include "transport/CZqNetwork_U.h"

SocketRef::~SocketRef() {
  if (m_socket) m_socket->Release();
}

SocketRef& SocketRef::operator=(SocketRef&& other) noexcept {
  if (this != &other) {
    if (m_socket) m_socket->Release();
    m_socket = other.m_socket;
    other.m_socket = nullptr;
  }
  return *this;
}

int SocketRef::State() const { return m_socket ? static_cast<int>(m_socket->State()) : 0; }

bool SocketRef::Send(const void* data, size_t size, bool wait) const {
  if (!m_socket || size > UINT32_MAX) return false;
  return m_socket->Send(static_cast<const char*>(data), static_cast<uint32_t>(size), wait ? 1 : 0) != 0;
}

uint32_t SocketRef::QueuedDatagrams() const {
  if (!m_socket) return 0;
  std::lock_guard guard(m_socket->m_SendLock);
  return m_socket->m_SendQueue.Count();
}

ChannelLink::ChannelLink() = default;

ChannelLink::~ChannelLink() { Shut(); }

bool ChannelLink::Open() {
  Shut();
  auto net = std::make_unique<CZqNetwork_U>();
  sockaddr_in any{};
  CZqNetwork::IPPort2Addr(nullptr, 0, &any);
  if (!net->Init(&any)) {
    net->Quit();
    return false;
  }
  sys::MutexLock guard(m_lock);
  m_net = std::move(net);
  return true;
}

bool ChannelLink::IsOpen() const {
  sys::MutexLock guard(m_lock);
  return m_net != nullptr;
}

SocketRef ChannelLink::Connect(Slot slot, const sockaddr_in& remote, uint32_t id) {
  sys::MutexLock guard(m_lock);
  if (!m_net) return {};
  if (m_sockets[slot]) m_net->Close(m_sockets[slot]);
  m_sockets[slot] = m_net->Connect(&remote, nullptr, 0, id, 0);
  if (!m_sockets[slot]) return {};
  m_sockets[slot]->AddRef();
  return SocketRef(m_sockets[slot]);
}

SocketRef ChannelLink::Get(Slot slot) const {
  sys::MutexLock guard(m_lock);
  CZqNetwork_U_Socket* s = m_sockets[slot];
  if (!s) return {};
  s->AddRef();
  return SocketRef(s);
}

void ChannelLink::Close(Slot slot, const CZqNetwork_U_Socket* only) {
  sys::MutexLock guard(m_lock);
  CZqNetwork_U_Socket*& s = m_sockets[slot];
  if (!s || (only && s != only)) return;
  if (m_net) m_net->Close(s);  // sends the close datagram and wakes whoever waits on it
  s = nullptr;
}

void ChannelLink::Shut() {
  std::unique_ptr<CZqNetwork_U> net;
  {
    sys::MutexLock guard(m_lock);
    for (CZqNetwork_U_Socket*& s : m_sockets) {
      if (s && m_net) m_net->Close(s);
      s = nullptr;
    }
    net = std::move(m_net);
  }
  // Quitting joins the endpoint's threads: outside the lock, so senders
  // asking for a connection meanwhile find none at once.
  if (net) net->Quit();
}

bool MakeAddress(const std::string& ip, uint16_t port, sockaddr_in* out) {
  *out = sockaddr_in{};
  out->sin_family = AF_INET;
  out->sin_port = htons(port);
  return ::inet_pton(AF_INET, ip.c_str(), &out->sin_addr) == 1;
}
