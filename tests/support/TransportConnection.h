// One transport connection of a test peer of the server (a client of its
// control protocol or of its second channel): it connects, retrying while
// the server may still be binding its ports; reads on a thread of its own
// and hands every datagram to its owner in order, those that came with the
// close included (a server's refusal is often its last record); and stops
// reading when told, as a peer that froze.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CZqNetwork_U;
class CZqNetwork_U_Dg;
class CZqNetwork_U_Socket;

namespace testclient {

class TransportConnection {
 public:
  // Called on the reading thread for each datagram, in order.
  using Datagram = std::function<void(const CZqNetwork_U_Dg& datagram)>;

  TransportConnection();
  ~TransportConnection();
  TransportConnection(const TransportConnection&) = delete;
  TransportConnection& operator=(const TransportConnection&) = delete;

  // Sends from `ip` (any port) instead of the any-address: one of the
  // loopback's other addresses plays another computer. Before Connect.
  bool BindLocal(const std::string& ip);
  // Connects to host:port and starts reading; true once established.
  bool Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout, Datagram datagram);
  void Close();
  // Established and not closed by either side.
  bool IsOpen() const;
  // Waits until the far end has acknowledged everything sent (a Close
  // drops what still waits).
  bool WaitAcknowledged(std::chrono::milliseconds timeout);
  // Waits until the connection has closed and everything that came before
  // the close has been handed over.
  bool WaitClosed(std::chrono::milliseconds timeout);
  // One message; with `wait` blocks while the peer's window is full.
  bool Send(const void* data, size_t size, bool wait = true);
  // Stops or resumes taking what arrives (the connection's window then
  // closes).
  void PauseReading(bool paused);

 private:
  void receiveThread(CZqNetwork_U_Socket* socket);

  std::unique_ptr<CZqNetwork_U> m_net;
  CZqNetwork_U_Socket* m_socket = nullptr;
  Datagram m_datagram;
  std::thread m_thread;
  std::mutex m_lock;
  std::condition_variable m_cond;
  bool m_closed = false;
  bool m_paused = false;
};

}  // namespace testclient
