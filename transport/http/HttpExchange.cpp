#include "transport/http/HttpExchange.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "transport/http/CZqNetwork_H_Node.h"

namespace {

// Diagnostic lines of each completion, for a developer who asks for them.
void DebugOut(const std::string& text) {
  static const bool enabled = [] {
    const char* v = std::getenv("WIRELAY_HTTP_DEBUG");
    return v && *v && *v != '0';
  }();
  if (enabled) std::fprintf(stderr, "http: %s\n", text.c_str());
}

}  // namespace

HttpExchange::HttpExchange(std::shared_ptr<boost::asio::io_context> io)
    : m_io(std::move(io)),
      m_resolver(*m_io),
      m_socket(*m_io),
      m_connectTimer(*m_io),
      m_totalTimer(*m_io),
      m_idleTimer(*m_io) {}

bool HttpExchange::MarkRunning() {
  uint32_t s = m_state.load();
  do {
    if (s == CZqNetwork_H_Node::STATE_RUNNING) return false;
  } while (!m_state.compare_exchange_weak(s, CZqNetwork_H_Node::STATE_RUNNING));
  return true;
}

void HttpExchange::FailNow(const std::string& why) {
  {
    std::lock_guard<std::mutex> lock(m_errorLock);
    m_error = why;
  }
  SetState(CZqNetwork_H_Node::STATE_FAILED);
}

void HttpExchange::SetState(uint32_t state) {
  m_state.store(state);
  // Taking the lock orders the store before a waiter's check of it.
  { std::lock_guard<std::mutex> lock(m_waitLock); }
  m_ended.notify_all();
}

bool HttpExchange::WaitWhileRunning(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(m_waitLock);
  return m_ended.wait_for(lock, timeout,
                          [this] { return m_state.load() != CZqNetwork_H_Node::STATE_RUNNING; });
}

std::string HttpExchange::Error() const {
  std::lock_guard<std::mutex> lock(m_errorLock);
  return m_error;
}

void HttpExchange::ArmTimer(boost::asio::steady_timer& timer, uint32_t ms, const char* why) {
  if (ms == 0) return;
  timer.expires_after(std::chrono::milliseconds(ms));
  timer.async_wait(
      [self = shared_from_this(), request = m_request, why](const boost::system::error_code& ec) {
        if (!ec && self->Current(request)) self->Finish(CZqNetwork_H_Node::STATE_FAILED, why);
      });
}

void HttpExchange::Start(const Job& job) {
  ++m_request;
  m_finished = false;
  m_job = job;
  m_code.store(0);
  {
    std::lock_guard<std::mutex> lock(m_errorLock);
    m_error.clear();
  }
  m_received.store(0);
  m_announced.store(-1);
  m_headerPublished = false;
  m_bodyError.clear();
  m_parser.emplace(job.maxBodyBytes, [this](const char* data, size_t size) { return TakeBody(data, size); });
  ArmTimer(m_totalTimer, job.timeoutMs, "time-out");
  ArmTimer(m_connectTimer, job.connectTimeoutMs, "connect time-out");
  m_resolver.async_resolve(job.host, job.service, tcp::resolver::address_configured,
                           [self = shared_from_this(), request = m_request](
                               const boost::system::error_code& ec, const tcp::resolver::results_type& r) {
                             self->OnResolve(request, ec, r);
                           });
}

void HttpExchange::Abort(const std::string& why) {
  if (!m_finished) Finish(CZqNetwork_H_Node::STATE_FAILED, why);
}

void HttpExchange::Finish(uint32_t state, const std::string& why) {
  m_finished = true;
  boost::system::error_code ignored;
  m_socket.close(ignored);
  m_resolver.cancel();
  m_connectTimer.cancel();
  m_totalTimer.cancel();
  m_idleTimer.cancel();
  if (!why.empty()) {
    std::lock_guard<std::mutex> lock(m_errorLock);
    m_error = why;
  }
  DebugOut(m_job.host + m_job.path + ": " +
           (state == CZqNetwork_H_Node::STATE_DONE ? "done" : "failed: " + why));
  SetState(state);  // last: the caller reads the results once it sees this
}

void HttpExchange::OnResolve(uint32_t request, const boost::system::error_code& ec,
                             const tcp::resolver::results_type& results) {
  if (!Current(request)) return;
  DebugOut("resolve: " + ec.message());
  if (ec) return Finish(CZqNetwork_H_Node::STATE_FAILED, "resolve: " + ec.message());
  // Tries each address in turn, closing the socket between tries.
  boost::asio::async_connect(m_socket, results,
                             [self = shared_from_this(), request](const boost::system::error_code& e,
                                                                  const tcp::endpoint& endpoint) {
                               self->OnConnect(request, e, endpoint);
                             });
}

void HttpExchange::OnConnect(uint32_t request, const boost::system::error_code& ec,
                             const tcp::endpoint& endpoint) {
  if (!Current(request)) return;
  DebugOut("connect: " + ec.message());
  if (ec) return Finish(CZqNetwork_H_Node::STATE_FAILED, "connect: " + ec.message());
  m_connectTimer.cancel();
  const bool literalV6 = m_job.host.find(':') != std::string::npos;
  std::ostringstream text;
  text << "GET " << m_job.path << " HTTP/1.1\r\n"
       << "Accept: */*\r\n"
       << "Cache-Control: no-cache\r\n"
       << "Connection: close\r\n"
       << "Host: " << (literalV6 ? "[" + m_job.host + "]" : m_job.host) << ":" << endpoint.port() << "\r\n"
       << "Pragma: no-cache\r\n"
       << "\r\n";
  m_requestText = text.str();
  boost::asio::async_write(m_socket, boost::asio::buffer(m_requestText),
                           [self = shared_from_this(), request](const boost::system::error_code& e, size_t) {
                             self->OnWrite(request, e);
                           });
}

void HttpExchange::OnWrite(uint32_t request, const boost::system::error_code& ec) {
  if (!Current(request)) return;
  DebugOut("write: " + ec.message());
  if (ec) return Finish(CZqNetwork_H_Node::STATE_FAILED, "write: " + ec.message());
  ReadMore();
}

void HttpExchange::ReadMore() {
  ArmTimer(m_idleTimer, m_job.idleTimeoutMs, "idle time-out");
  m_socket.async_read_some(boost::asio::buffer(m_piece), [self = shared_from_this(), request = m_request](
                                                             const boost::system::error_code& e, size_t n) {
    self->OnRead(request, e, n);
  });
}

void HttpExchange::OnRead(uint32_t request, const boost::system::error_code& ec, size_t bytes) {
  if (!Current(request)) return;
  DebugOut("read: " + ec.message());
  HttpResponseParser& parser = *m_parser;
  const bool fed = bytes == 0 || parser.Feed(m_piece.data(), bytes);
  m_code.store(parser.Code());  // also when a later header line was bad
  if (!fed)
    return Finish(CZqNetwork_H_Node::STATE_FAILED, m_bodyError.empty() ? parser.Error() : m_bodyError);
  PublishHeader();
  if (parser.Done()) return Finish(CZqNetwork_H_Node::STATE_DONE, "");
  if (ec == boost::asio::error::eof) {
    // The server closed: the end of a body that announced no length, and a
    // failure for one that announced more than came.
    if (!parser.End()) return Finish(CZqNetwork_H_Node::STATE_FAILED, parser.Error());
    return Finish(CZqNetwork_H_Node::STATE_DONE, "");
  }
  if (ec)
    return Finish(CZqNetwork_H_Node::STATE_FAILED,
                  std::string(parser.HeaderDone() ? "content: " : "header: ") + ec.message());
  ReadMore();
}

void HttpExchange::PublishHeader() {
  if (m_headerPublished || !m_parser->HeaderDone()) return;
  m_headerPublished = true;
  m_code.store(m_parser->Code());
  if (m_parser->ContentLength()) m_announced.store(static_cast<int64_t>(*m_parser->ContentLength()));
}

bool HttpExchange::TakeBody(const char* data, size_t size) {
  // A sink may look at the code and the length before its first bytes.
  PublishHeader();
  if (m_job.sink) {
    if (!m_job.sink(data, size)) return false;
  } else {
    try {
      auto space = m_response.prepare(size);
      boost::asio::buffer_copy(space, boost::asio::buffer(data, size));
      m_response.commit(size);
    } catch (const std::exception&) {
      m_bodyError = "out of memory";
      return false;
    }
  }
  m_received.fetch_add(size);
  return true;
}
