// An "http://host[:port][/path]" address as the HTTP client takes it apart:
// host, port (0 when none is given, meaning the "http" service) and the path
// with its query. Texts with spaces or control characters are refused, so
// nothing from an address can add lines to a request.
#pragma once

#include <cstdint>
#include <string>

struct HttpUrl {
  std::string host;
  uint16_t port = 0;
  std::string path = "/";

  // False when `url` is not a plain http address (https is not spoken).
  static bool Parse(const std::string& url, HttpUrl& out);
  // True when `text` can go into a request line or header as it is.
  static bool IsSafeText(const std::string& text);
};
