// Fuzz entry of the HTTP client's parsers of what a server or an address
// may hold: the first byte picks the response parser (fed in pieces of the
// size the second byte gives, then the end of the connection) or the
// address parser.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transport/http/HttpResponseParser.h"
#include "transport/http/HttpUrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const auto* text = reinterpret_cast<const char*>(data + 2);
  const size_t length = size - 2;
  if (data[0] & 1) {
    HttpUrl url;
    if (HttpUrl::Parse(std::string(text, length), url) &&
        (url.host.empty() || !HttpUrl::IsSafeText(url.path) || url.path[0] != '/'))
      std::abort();
    return 0;
  }
  const size_t piece = 1 + data[1];
  constexpr uint64_t kLimit = 1 << 20;
  size_t decoded = 0;
  HttpResponseParser parser(kLimit, [&](const char*, size_t k) {
    decoded += k;
    return true;
  });
  for (size_t at = 0; at < length; at += piece) {
    const size_t n = length - at < piece ? length - at : piece;
    if (!parser.Feed(text + at, n)) break;
  }
  parser.End();
  // A body never grows beyond its input or its limit, and a finished
  // response has no error.
  if (decoded > length || decoded > kLimit || decoded != parser.BodyBytes()) std::abort();
  if (parser.Done() && parser.Failed()) std::abort();
  return 0;
}
