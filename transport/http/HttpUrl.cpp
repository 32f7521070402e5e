#include "transport/http/HttpUrl.h"

#include <algorithm>
#include <cctype>

bool HttpUrl::IsSafeText(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

bool HttpUrl::Parse(const std::string& url, HttpUrl& out) {
  std::string rest = url;
  const std::string scheme = "http://";
  if (rest.size() >= scheme.size() &&
      std::equal(scheme.begin(), scheme.end(), rest.begin(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
    rest.erase(0, scheme.size());
  } else if (rest.find("://") != std::string::npos) {
    return false;
  }
  if (const size_t hash = rest.find('#'); hash != std::string::npos) rest.resize(hash);
  if (!IsSafeText(rest)) return false;

  const size_t slash = rest.find_first_of("/?");
  std::string authority = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
  if (path[0] == '?') path = std::string("/") + path;
  if (authority.find('@') != std::string::npos) return false;  // no credentials in addresses

  std::string host, port;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(1, close - 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      port = after.substr(1);
    }
  } else {
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string::npos) port = authority.substr(colon + 1);
  }
  if (host.empty()) return false;
  uint32_t portValue = 0;
  if (!port.empty()) {
    if (port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    portValue = static_cast<uint32_t>(std::stoul(port));
    if (portValue == 0 || portValue > 65535) return false;
  }
  out.host = host;
  out.port = static_cast<uint16_t>(portValue);
  out.path = path;
  return true;
}
