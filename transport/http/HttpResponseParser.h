// Reads one HTTP response with Boost.Beast's parser: the status line, the
// header fields, and the body by its announced length, by its chunks or up
// to the close, within a header limit and a body limit. Body bytes go to a
// sink as soon as they are parsed; nothing of the body is kept here.
//
// Bytes may arrive in any pieces. The first malformed byte, a limit passed
// or a sink that refuses ends the parse for good: every later call returns
// false and Error() says why.
#pragma once

#include <boost/beast/http/basic_parser.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class HttpResponseParser final : private boost::beast::http::basic_parser<false> {
 public:
  // Takes body bytes; returning false stops the parse ("body refused").
  using Sink = std::function<bool(const char* data, size_t size)>;

  static constexpr uint32_t kMaxHeaderBytes = 64 * 1024;

  // `maxBodyBytes` 0: no limit on the body.
  HttpResponseParser(uint64_t maxBodyBytes, Sink sink);

  // Parses what it can of `data`; bytes of an unfinished header are kept
  // for the next call, bytes after the end of the response are ignored.
  bool Feed(const char* data, size_t size);
  // The server closed its side: the end of a body that announced no
  // length, and a failure for any response not yet complete.
  bool End();

  bool HeaderDone() const { return is_header_done(); }
  bool Done() const { return is_done(); }
  bool Failed() const { return !m_error.empty(); }
  const std::string& Error() const { return m_error; }
  // Status code once the status line is read (0 before), also when a later
  // header line fails.
  uint32_t Code() const { return m_code; }
  // The announced length; none for chunked bodies and bodies that end with
  // the close.
  std::optional<uint64_t> ContentLength() const;
  uint64_t BodyBytes() const { return m_bodyBytes; }

 private:
  using error_code = boost::beast::error_code;
  using string_view = boost::beast::string_view;

  bool put(const char* data, size_t size, size_t* used);
  void fail(const error_code& ec);
  size_t take(string_view body, error_code& ec);

  void on_request_impl(boost::beast::http::verb, string_view, string_view, int, error_code&) override {}
  void on_response_impl(int code, string_view reason, int version, error_code& ec) override;
  void on_field_impl(boost::beast::http::field, string_view, string_view, error_code&) override {}
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
  size_t on_body_impl(string_view body, error_code& ec) override { return take(body, ec); }
  void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
  size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code& ec) override {
    return take(body, ec);
  }
  void on_finish_impl(error_code&) override {}

  Sink m_sink;
  std::string m_pending;  // received bytes the parser has not taken yet
  std::string m_error;
  uint32_t m_code = 0;
  uint64_t m_bodyBytes = 0;
  bool m_refused = false;
};
