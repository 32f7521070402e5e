#include "transport/http/HttpExchange.h"

#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <istream>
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

bool StartsWithNoCase(const std::string& line, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= line.size() || std::tolower(static_cast<unsigned char>(line[i])) != prefix[i]) return false;
  }
  return true;
}

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

HttpExchange::HttpExchange(std::shared_ptr<boost::asio::io_context> io)
    : m_io(std::move(io)), m_resolver(*m_io), m_socket(*m_io), m_connectTimer(*m_io), m_totalTimer(*m_io) {}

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
  m_state.store(CZqNetwork_H_Node::STATE_FAILED);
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
  m_chunked = false;
  m_contentLength.reset();
  m_bodyBytes = 0;
  m_decoder.Reset();
  m_header.consume(m_header.size());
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
  if (!why.empty()) {
    std::lock_guard<std::mutex> lock(m_errorLock);
    m_error = why;
  }
  DebugOut(m_job.host + m_job.path + ": " +
           (state == CZqNetwork_H_Node::STATE_DONE ? "done" : "failed: " + why));
  m_state.store(state);  // last: the caller reads the results once it sees this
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
  boost::asio::async_read_until(
      m_socket, m_header, "\r\n\r\n",
      [self = shared_from_this(), request](const boost::system::error_code& e, size_t n) {
        self->OnHeader(request, e, n);
      });
}

void HttpExchange::OnHeader(uint32_t request, const boost::system::error_code& ec, size_t headerBytes) {
  if (!Current(request)) return;
  DebugOut("header: " + ec.message());
  if (ec == boost::asio::error::not_found) return Finish(CZqNetwork_H_Node::STATE_FAILED, "header too long");
  if (ec) return Finish(CZqNetwork_H_Node::STATE_FAILED, "header: " + ec.message());

  // Only the header's own bytes are parsed; what the read brought beyond
  // them is the start of the body and stays in the buffer.
  const std::string header(
      boost::asio::buffers_begin(m_header.data()),
      boost::asio::buffers_begin(m_header.data()) + static_cast<std::ptrdiff_t>(headerBytes));
  m_header.consume(headerBytes);
  std::istringstream lines(header);
  std::string line;
  std::getline(lines, line);
  {
    std::istringstream status(line);
    std::string version, code;
    status >> version >> code;
    uint32_t value = 0;
    for (char c : code) {
      if (c < '0' || c > '9' || value > 100000) break;
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    m_code.store(value);
  }
  while (std::getline(lines, line) && line != "\r" && !line.empty()) {
    if (StartsWithNoCase(line, "content-length:")) {
      const std::string v = Trimmed(line.substr(15));
      if (v.empty() || v.size() > 19 ||
          !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Finish(CZqNetwork_H_Node::STATE_FAILED, "bad content length");
      const uint64_t length = std::stoull(v);
      if (m_contentLength && *m_contentLength != length)
        return Finish(CZqNetwork_H_Node::STATE_FAILED, "two content lengths");
      m_contentLength = length;
    } else if (StartsWithNoCase(line, "transfer-encoding:")) {
      std::string v = Trimmed(line.substr(18));
      std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
      if (v.find("chunked") != std::string::npos) m_chunked = true;
    }
  }
  if (m_chunked) m_contentLength.reset();  // the chunks say where the body ends
  if (m_contentLength && m_job.maxBodyBytes && *m_contentLength > m_job.maxBodyBytes)
    return Finish(CZqNetwork_H_Node::STATE_FAILED, "body too long");

  const size_t early = m_header.size();
  if (early) {
    const std::string bytes(boost::asio::buffers_begin(m_header.data()),
                            boost::asio::buffers_end(m_header.data()));
    m_header.consume(early);
    if (!TakeBody(bytes.data(), bytes.size())) return;
  }
  if (BodyComplete()) return Finish(CZqNetwork_H_Node::STATE_DONE, "");
  ReadMore();
}

void HttpExchange::ReadMore() {
  m_socket.async_read_some(boost::asio::buffer(m_piece), [self = shared_from_this(), request = m_request](
                                                             const boost::system::error_code& e, size_t n) {
    self->OnContent(request, e, n);
  });
}

void HttpExchange::OnContent(uint32_t request, const boost::system::error_code& ec, size_t bytes) {
  if (!Current(request)) return;
  DebugOut("content: " + ec.message());
  if (bytes && !TakeBody(m_piece.data(), bytes)) return;
  if (ec == boost::asio::error::eof) {
    // The server closed: the end of a body that announced no length, and a
    // failure for one that announced more than came.
    if (m_chunked && !m_decoder.Done())
      return Finish(CZqNetwork_H_Node::STATE_FAILED, "closed before the last chunk");
    if (m_contentLength && m_bodyBytes < *m_contentLength)
      return Finish(CZqNetwork_H_Node::STATE_FAILED, "closed before the end of the body");
    return Finish(CZqNetwork_H_Node::STATE_DONE, "");
  }
  if (ec) return Finish(CZqNetwork_H_Node::STATE_FAILED, "content: " + ec.message());
  if (BodyComplete()) return Finish(CZqNetwork_H_Node::STATE_DONE, "");
  ReadMore();
}

bool HttpExchange::BodyComplete() const {
  if (m_chunked) return m_decoder.Done();
  return m_contentLength && m_bodyBytes >= *m_contentLength;
}

bool HttpExchange::TakeBody(const char* data, size_t size) {
  if (m_chunked) {
    const bool ok = m_decoder.Feed(data, size, [this](const char* d, size_t n) { return Append(d, n); });
    if (!ok && !m_finished) Finish(CZqNetwork_H_Node::STATE_FAILED, "bad chunk");
    return ok;
  }
  if (m_contentLength) size = static_cast<size_t>(std::min<uint64_t>(size, *m_contentLength - m_bodyBytes));
  return Append(data, size);
}

bool HttpExchange::Append(const char* data, size_t size) {
  if (m_job.maxBodyBytes && m_bodyBytes + size > m_job.maxBodyBytes) {
    Finish(CZqNetwork_H_Node::STATE_FAILED, "body too long");
    return false;
  }
  try {
    auto space = m_response.prepare(size);
    boost::asio::buffer_copy(space, boost::asio::buffer(data, size));
    m_response.commit(size);
  } catch (const std::exception&) {
    Finish(CZqNetwork_H_Node::STATE_FAILED, "out of memory");
    return false;
  }
  m_bodyBytes += size;
  return true;
}
