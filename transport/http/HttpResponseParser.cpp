#include "transport/http/HttpResponseParser.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/system/error_code.hpp>

#include <limits>

namespace http = boost::beast::http;

HttpResponseParser::HttpResponseParser(uint64_t maxBodyBytes, Sink sink) : m_sink(std::move(sink)) {
  header_limit(kMaxHeaderBytes);
  // No limit is the largest one: this Beast compares an announced length
  // with an empty limit as if the limit were smaller.
  body_limit(maxBodyBytes ? maxBodyBytes : std::numeric_limits<std::uint64_t>::max());
  // Parse body bytes as far as they go in each call rather than one
  // piece per call.
  eager(true);
}

void HttpResponseParser::on_response_impl(int code, string_view, int, error_code&) {
  m_code = code < 0 ? 0 : static_cast<uint32_t>(code);
}

std::optional<uint64_t> HttpResponseParser::ContentLength() const {
  if (!is_header_done() || chunked()) return std::nullopt;
  const boost::optional<std::uint64_t> length = content_length();
  return length ? std::optional<uint64_t>(*length) : std::nullopt;
}

size_t HttpResponseParser::take(string_view body, error_code& ec) {
  if (body.empty()) return 0;
  if (m_sink && !m_sink(body.data(), body.size())) {
    m_refused = true;
    ec = boost::system::errc::make_error_code(boost::system::errc::operation_canceled);
    return 0;
  }
  m_bodyBytes += body.size();
  return body.size();
}

void HttpResponseParser::fail(const error_code& ec) {
  if (!m_error.empty()) return;
  if (m_refused)
    m_error = "body refused";
  else if (ec == http::error::header_limit)
    m_error = "header too long";
  else if (ec == http::error::body_limit)
    m_error = "body too long";
  else if (ec == http::error::bad_content_length)
    m_error = "bad content length";
  else if (is_header_done() && chunked())
    m_error = "bad chunk: " + ec.message();
  else
    m_error = "bad response: " + ec.message();
}

bool HttpResponseParser::put(const char* data, size_t size, size_t* used) {
  *used = 0;
  while (*used < size && !is_done()) {
    error_code ec;
    const size_t n = basic_parser::put(boost::asio::buffer(data + *used, size - *used), ec);
    *used += n;
    if (ec == http::error::need_more) return true;
    if (ec) {
      fail(ec);
      return false;
    }
    if (n == 0) return true;
  }
  return true;
}

bool HttpResponseParser::Feed(const char* data, size_t size) {
  if (Failed()) return false;
  if (is_done() || size == 0) return true;
  size_t used = 0;
  if (m_pending.empty()) {
    // The usual case inside a body: the parser takes the bytes where they lie.
    if (!put(data, size, &used)) return false;
    if (!is_done() && used < size) m_pending.assign(data + used, size - used);
  } else {
    m_pending.append(data, size);
    if (!put(m_pending.data(), m_pending.size(), &used)) return false;
    m_pending.erase(0, used);
    if (is_done()) m_pending.clear();
  }
  // What waits here is an unfinished line: the header is bounded by the
  // parser, a chunk's size line and the trailer only by this.
  if (m_pending.size() > kMaxHeaderBytes) {
    m_error = is_header_done() ? "bad chunk: line too long" : "header too long";
    return false;
  }
  return true;
}

bool HttpResponseParser::End() {
  if (Failed()) return false;
  if (is_done()) return true;
  if (!is_header_done()) {
    m_error = "header: closed before its end";
    return false;
  }
  error_code ec;
  put_eof(ec);
  if (!ec && is_done()) return true;
  if (chunked())
    m_error = "closed before the last chunk";
  else
    m_error = "closed before the end of the body";
  return false;
}
