// The I/O side of one CZqNetwork_H_Node: resolver, socket, timers and
// buffers, and the completion handlers that run on the client's I/O thread.
// Handlers hold the exchange alive, so a node may go while its last I/O is
// still being aborted. Each request has a number; a handler of an earlier
// request that completes late changes nothing.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "transport/http/HttpResponseParser.h"

class HttpExchange : public std::enable_shared_from_this<HttpExchange> {
 public:
  // What one request asks for, copied when it starts.
  struct Job {
    std::string host;
    std::string service;  // port number text, or "http"
    std::string path;
    uint32_t connectTimeoutMs = 0;
    uint32_t timeoutMs = 0;
    uint32_t idleTimeoutMs = 0;
    uint64_t maxBodyBytes = 0;
    HttpResponseParser::Sink sink;  // empty: the body goes to m_response
  };

  explicit HttpExchange(std::shared_ptr<boost::asio::io_context> io);

  // Caller's thread. Marks the exchange running unless it already runs;
  // false when it did.
  bool MarkRunning();
  // Caller's thread: fails the exchange at once (not started).
  void FailNow(const std::string& why);
  // I/O thread: the steps of one request.
  void Start(const Job& job);
  void Abort(const std::string& why);

  std::atomic<uint32_t> m_state{0};
  std::atomic<uint32_t> m_code{0};
  // Progress of the current request: body bytes so far and the announced
  // length (-1 while none is known).
  std::atomic<uint64_t> m_received{0};
  std::atomic<int64_t> m_announced{-1};
  boost::asio::streambuf m_response;
  std::string Error() const;
  // Any thread: waits until the exchange is not running; false on time-out.
  bool WaitWhileRunning(std::chrono::milliseconds timeout);
  // Sets the state and wakes the waiters of WaitWhileRunning.
  void SetState(uint32_t state);

 private:
  using tcp = boost::asio::ip::tcp;
  void OnResolve(uint32_t request, const boost::system::error_code& ec,
                 const tcp::resolver::results_type& results);
  void OnConnect(uint32_t request, const boost::system::error_code& ec, const tcp::endpoint& endpoint);
  void OnWrite(uint32_t request, const boost::system::error_code& ec);
  void OnRead(uint32_t request, const boost::system::error_code& ec, size_t bytes);
  void ReadMore();
  // Takes body bytes from the parser; false when the request failed on them.
  bool TakeBody(const char* data, size_t size);
  // Makes the status code and the announced length readable once the
  // header is parsed.
  void PublishHeader();
  bool Current(uint32_t request) const { return request == m_request && !m_finished; }
  void Finish(uint32_t state, const std::string& why);
  void ArmTimer(boost::asio::steady_timer& timer, uint32_t ms, const char* why);

  std::shared_ptr<boost::asio::io_context> m_io;
  // I/O thread only, from here on.
  tcp::resolver m_resolver;
  tcp::socket m_socket;
  boost::asio::steady_timer m_connectTimer;
  boost::asio::steady_timer m_totalTimer;
  boost::asio::steady_timer m_idleTimer;
  std::array<char, 16 * 1024> m_piece{};
  std::string m_requestText;
  Job m_job;
  uint32_t m_request = 0;
  bool m_finished = true;
  std::optional<HttpResponseParser> m_parser;
  bool m_headerPublished = false;
  std::string m_bodyError;  // why TakeBody refused, when the sink did not

  mutable std::mutex m_errorLock;
  std::string m_error;
  std::mutex m_waitLock;  // pairs with m_ended for WaitWhileRunning
  std::condition_variable m_ended;
};
