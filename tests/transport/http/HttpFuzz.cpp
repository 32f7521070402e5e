// Fuzz entry of the HTTP client's parsers of what a server or an address
// may hold: the first byte picks the chunked-body decoder (fed in pieces of
// the size the second byte gives) or the address parser.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transport/http/HttpChunkDecoder.h"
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
  HttpChunkDecoder decoder;
  size_t decoded = 0;
  for (size_t at = 0; at < length; at += piece) {
    const size_t n = length - at < piece ? length - at : piece;
    if (!decoder.Feed(text + at, n, [&](const char*, size_t k) {
          decoded += k;
          return decoded <= 1 << 20;
        }))
      break;
  }
  if (decoded > length) std::abort();  // a body never grows beyond its input
  return 0;
}
