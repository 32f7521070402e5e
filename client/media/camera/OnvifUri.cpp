#include "client/media/camera/OnvifUri.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// RFC 3986's unreserved characters stay; every other byte is %XX.
std::string PercentEncoded(const char* text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

int rtsp_uri_insert_credentials(const char* uri, const char* user, const char* password, char* out,
                                size_t outSize) {
  if (!out || outSize == 0) return -1;
  std::memset(out, 0, outSize);
  if (!uri) return -1;
  const std::string u = PercentEncoded(user ? user : ""), p = PercentEncoded(password ? password : "");
  const size_t length = std::strlen(uri);
  if (outSize < length + u.size() + p.size() + 3) {
    std::printf("dest uri buf size is not enough.\n");
    return -1;
  }
  if (u.empty() && p.empty()) {
    std::memcpy(out, uri, length);
    return 0;
  }
  const char* slashes = std::strstr(uri, "//");
  if (!slashes) {
    std::printf("can't found '//', src uri is: %s.\n", uri);
    return -1;
  }
  const size_t head = static_cast<size_t>(slashes - uri) + 2;
  const std::string made = std::string(uri, head) + u + ":" + p + "@" + (uri + head);
  std::memcpy(out, made.data(), made.size());
  return 0;
}
