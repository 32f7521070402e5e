// One HTTP GET request of a CZqNetwork_H client: the caller sets the host
// (and port) and path, calls CZqNetwork_H::Request, and polls State until it
// reads STATE_DONE or STATE_FAILED; then Code and Response hold the answer.
// A request fails when it takes longer than its time-outs, when the body
// grows past its limit (at the byte that passes it, or at once when the
// announced length does), when the response is malformed, or when the
// server closes before the length it announced. Bodies sent in chunks are
// decoded. A download can go to a sink as it arrives instead of memory,
// and its progress can be read while it runs.
#pragma once

#include <boost/asio/streambuf.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CZqNetwork_H;
class HttpExchange;

class CZqNetwork_H_Node {
 public:
  enum STATE : uint32_t { STATE_IDLE = 0, STATE_RUNNING = 1, STATE_DONE = 2, STATE_FAILED = 3 };

  static constexpr uint32_t kDefaultConnectTimeoutMs = 5000;
  static constexpr uint32_t kDefaultTimeoutMs = 30000;
  static constexpr uint64_t kDefaultMaxBodyBytes = 64ull << 20;

  explicit CZqNetwork_H_Node(CZqNetwork_H* client);
  // A running request is cancelled; its I/O ends on the client's thread.
  virtual ~CZqNetwork_H_Node();
  CZqNetwork_H_Node(const CZqNetwork_H_Node&) = delete;
  CZqNetwork_H_Node& operator=(const CZqNetwork_H_Node&) = delete;

  // The state; reading STATE_DONE or STATE_FAILED sets it back to
  // STATE_IDLE, so a final state is reported once.
  STATE State();
  void SetState(STATE state);
  // Any thread: waits until the request is not running (the final state
  // stays for State to report); false when `timeout` passed first.
  bool WaitFor(std::chrono::milliseconds timeout);
  // Status code of the response (0 when the status line had none).
  uint32_t Code() const;
  // The response body. Read it only while the node is not running. A new
  // request appends to what is left in it.
  boost::asio::streambuf* Response();
  // Ends a running request; it then fails.
  void Cancel();
  // Why the last request failed; empty when it did not.
  std::string Error() const;
  // Any thread, also while running: body bytes received by the current (or
  // last) request, and the length its server announced (-1 when it
  // announced none: chunks, a body up to the close, or no header yet).
  uint64_t Received() const;
  int64_t Announced() const;

  // What the request asks for; set before Request, not while running.
  void SetHost(const std::string& host) { m_host = host; }
  void SetPath(const std::string& path) { m_path = path; }
  // 0: the port of the "http" service (80).
  void SetPort(uint16_t port) { m_port = port; }
  // "http://host[:port][/path]"; false (and nothing changed) when it is not
  // such an address.
  bool SetUrl(const std::string& url);
  // Connect covers name resolution and the connection; total the whole
  // request. 0 means no limit.
  void SetTimeouts(uint32_t connectMs, uint32_t totalMs) {
    m_connectTimeoutMs = connectMs;
    m_timeoutMs = totalMs;
  }
  // Fails a request that receives nothing for this long (0: no limit).
  void SetIdleTimeout(uint32_t ms) { m_idleTimeoutMs = ms; }
  void SetMaxBody(uint64_t bytes) { m_maxBodyBytes = bytes; }
  // Receives the body on the client's I/O thread as it arrives, in place of
  // Response(); Code() is set before its first call. Returning false fails
  // the request at once ("body refused"). An empty sink: Response().
  using BodySink = std::function<bool(const char* data, size_t size)>;
  void SetBodySink(BodySink sink) { m_sink = std::move(sink); }
  const std::string& Host() const { return m_host; }
  const std::string& Path() const { return m_path; }
  uint16_t Port() const { return m_port; }

 private:
  friend class CZqNetwork_H;
  CZqNetwork_H* m_client;
  std::shared_ptr<HttpExchange> m_exchange;
  std::string m_host;
  std::string m_path = "/";
  uint16_t m_port = 0;
  uint32_t m_connectTimeoutMs = kDefaultConnectTimeoutMs;
  uint32_t m_timeoutMs = kDefaultTimeoutMs;
  uint32_t m_idleTimeoutMs = 0;
  uint64_t m_maxBodyBytes = kDefaultMaxBodyBytes;
  BodySink m_sink;
};
