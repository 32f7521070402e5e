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

// Where the user information of `address` lies: [from, at) before the "@"
// of its authority; false when it has none.
bool UserInfo(const std::string& address, size_t& from, size_t& at) {
  const size_t slashes = address.find("//");
  if (slashes == std::string::npos) return false;
  from = slashes + 2;
  const size_t end = address.find_first_of("/?#", from);
  const size_t found = address.find('@', from);
  if (found == std::string::npos || (end != std::string::npos && found > end)) return false;
  at = found;
  return true;
}

}  // namespace

std::string WithoutPassword(const std::string& address) {
  size_t from = 0, at = 0;
  if (!UserInfo(address, from, at)) return address;
  const size_t colon = address.find(':', from);
  if (colon == std::string::npos || colon > at) return address;
  return address.substr(0, colon) + address.substr(at);
}

std::string WithKeptPassword(const std::string& address, const std::string& user,
                             const std::string& password) {
  size_t from = 0, at = 0;
  if (user.empty() || password.empty() || !UserInfo(address, from, at)) return address;
  if (address.compare(from, at - from, PercentEncoded(user.c_str())) != 0) return address;
  return address.substr(0, at) + ":" + PercentEncoded(password.c_str()) + address.substr(at);
}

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
