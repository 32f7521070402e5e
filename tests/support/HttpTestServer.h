// A scripted HTTP server on 127.0.0.1 for the tests of HTTP clients (the
// transport's client, the version checks and the updater). It accepts
// connections on a port of its own (or a given one), reads each request up
// to its empty line and hands the connection to the test's script, which
// writes what it likes and returns; the connection is then closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

class Connection {
 public:
  Connection(int fd, int stopFd) : m_fd(fd), m_stopFd(stopFd) {}
  // Writes all of `bytes`; false once the peer is gone.
  bool Send(const std::string& bytes);
  // Waits until the peer closes its side or the server stops.
  void WaitForClose();
  // The same for at most `ms`; true when the peer closed or the server stopped.
  bool WaitForClose(int ms);
  const std::string& Request() const { return m_request; }
  // The peer's IPv4 address ("10.29.0.2"); empty when unknown.
  std::string Peer() const;
  bool ReadRequest();

 private:
  int m_fd;
  int m_stopFd;
  std::string m_request;
};

class HttpTestServer {
 public:
  using Script = std::function<void(Connection&)>;
  // Listens on address:port (port 0: a free one). With `accept` false the
  // server never accepts a connection: see FillBacklog.
  explicit HttpTestServer(Script script, uint16_t port = 0, bool accept = true,
                          const char* address = "127.0.0.1");
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  bool Ok() const { return m_listen >= 0; }
  uint16_t Port() const { return m_port; }
  std::string Url(const std::string& path) const;
  int Accepted() const { return m_accepted.load(); }
  std::string LastRequest() const;
  // For a server that does not accept: fills its queue of pending
  // connections, so that a further connect hangs.
  void FillBacklog();

 private:
  void AcceptLoop();
  Script m_script;
  int m_listen = -1;
  int m_stop[2] = {-1, -1};
  uint16_t m_port = 0;
  std::atomic<int> m_accepted{0};
  mutable std::mutex m_lock;
  std::string m_lastRequest;
  std::vector<std::thread> m_threads;  // guarded by m_lock
  std::vector<int> m_fillers;
  std::thread m_acceptThread;
};

// Moves this thread (and the threads it starts afterwards) into a network
// namespace of its own with the loopback interface up, so fixed ports such
// as 80 are free. False when the system does not allow it (not root).
bool EnterOwnNetworkNamespace(std::string* why);

// Gives this process (from now on) a hosts file with `content` in place of
// /etc/hosts, in a mount namespace of its own; call it before any other
// thread starts. False when the system does not allow it (not root).
bool UseOwnHostsFile(const std::string& content, std::string* why);

}  // namespace httptest
