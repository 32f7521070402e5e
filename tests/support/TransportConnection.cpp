#include "support/TransportConnection.h"

#include "support/TestSupport.h"
#include "transport/CZqNetwork.h"
#include "transport/CZqNetwork_U.h"
#include "transport/CZqNetwork_U_Socket.h"
#include "transport/CZqNetwork_U_Stuff.h"

namespace testclient {

TransportConnection::TransportConnection() : m_net(std::make_unique<CZqNetwork_U>()) {
  CZqNetwork::Init();
  sockaddr_in local{};
  CZqNetwork::IPPort2Addr(nullptr, 0, &local);
  m_net->Init(&local);
}

bool TransportConnection::BindLocal(const std::string& ip) {
  if (m_socket) return false;
  m_net->Quit();
  sockaddr_in local{};
  CZqNetwork::IPPort2Addr(ip.c_str(), 0, &local);
  return m_net->Init(&local) == 1;
}

TransportConnection::~TransportConnection() {
  Close();
  m_net->Quit();
  if (m_thread.joinable()) m_thread.join();
  CZqNetwork::Quit();
}

bool TransportConnection::Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout,
                                  Datagram datagram) {
  if (m_socket) return false;
  sockaddr_in remote{};
  CZqNetwork::IPPort2Addr(host.c_str(), port, &remote);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    CZqNetwork_U_Socket* s = m_net->Connect(&remote, nullptr, 0, 0, 1);
    if (s && s->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED) {
      m_socket = s;
      m_datagram = std::move(datagram);
      s->AddRef();  // the receive thread's own, given back when it ends
      m_thread = std::thread([this, s] { receiveThread(s); });
      return true;
    }
    if (s) m_net->Close(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the server may still be binding its ports
  }
  return false;
}

void TransportConnection::Close() {
  PauseReading(false);
  if (m_socket) m_net->Close(m_socket);
  if (m_thread.joinable()) m_thread.join();
  m_socket = nullptr;
}

bool TransportConnection::IsOpen() const {
  return m_socket && m_socket->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED;
}

bool TransportConnection::WaitAcknowledged(std::chrono::milliseconds timeout) {
  return m_socket && testsupport::waitUntil([this] { return m_socket->Acknowledged(); }, timeout);
}

bool TransportConnection::WaitClosed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_lock);
  return m_cond.wait_for(lock, timeout, [this] { return m_closed; });
}

bool TransportConnection::Send(const void* data, size_t size, bool wait) {
  return m_socket &&
         m_socket->Send(static_cast<const char*>(data), static_cast<uint32_t>(size), wait ? 1 : 0) != 0;
}

void TransportConnection::PauseReading(bool paused) {
  std::lock_guard lock(m_lock);
  m_paused = paused;
  m_cond.notify_all();
}

void TransportConnection::receiveThread(CZqNetwork_U_Socket* socket) {
  CZqNetwork_U_Stuff batch;
  for (;;) {
    {
      std::unique_lock lock(m_lock);
      m_cond.wait(lock, [this] { return !m_paused; });
    }
    // What arrived before the close comes with it: the last batch is
    // handed over before the reader ends.
    const bool open = socket->Recv(&batch, 1) != 0;
    uint32_t count = 0;
    CZqNetwork_U_Dg** dgs = batch.Dgs(count);
    for (uint32_t i = 0; i < count; ++i) m_datagram(*dgs[i]);
    if (!open) break;
  }
  batch.Free();
  socket->Release();
  std::lock_guard lock(m_lock);
  m_closed = true;
  m_cond.notify_all();
}

}  // namespace testclient
