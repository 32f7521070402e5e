#include "client/settings/LaunchUrl.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

#include "client/settings/CClientSettings.h"
#include "kernel/CZqKernel_String.h"

bool IsValidUtf8(std::string_view text) {
  int expected = 0;
  for (unsigned char c : text) {
    if (expected > 0) {
      if (c < 0x80 || c > 0xBF) return false;
      --expected;
    } else if (c <= 0x7F) {
      expected = 0;
    } else if (c <= 0xBF) {
      return false;
    } else if (c <= 0xDF) {
      expected = 1;
    } else if (c <= 0xEF) {
      expected = 2;
    } else if (c <= 0xF7) {
      expected = 3;
    } else if (c <= 0xFB || c >= 0xFE) {
      expected = 4;
    } else {
      expected = 5;
    }
  }
  return expected == 0;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The two characters after "%" are taken as a pair: a byte when both
    // are hexadecimal digits, else copied as they are.
    if (text[i] == '%' && i + 2 < text.size()) {
      const std::string pair(text.substr(i + 1, 2));
      if (std::isxdigit(static_cast<unsigned char>(pair[0])) &&
          std::isxdigit(static_cast<unsigned char>(pair[1])))
        out.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
      else
        out.append(text.substr(i, 3));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string ValueAfterEquals(std::string_view part) {
  const size_t eq = part.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(part.substr(eq + 1));
}

namespace {

// The C library's decimal conversion; nullopt without digits or beyond int.
std::optional<int> RoomNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  int64_t v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > int64_t(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}

// What the launch string's pattern
//   (Tandora|tandora)://([^/ :]+):?([^/ ]*)(/?[^ &?]*)\?([^ &]*)&?([^ ]*)
// takes from a word without blanks, searched as a backtracking matcher
// would (the leftmost start, then each part as long as the rest allows),
// in one pass over the word instead of a matcher whose time and depth grow
// with the word.
struct LaunchParts {
  std::string host, query, rest;
};

// The match of the pattern's tail at `s`, just after "://".
std::optional<LaunchParts> MatchAfterScheme(std::string_view w, size_t s) {
  const size_t n = w.size();
  // The host runs to the first "/" or ":" and holds at least one byte.
  const size_t hostEnd = std::min(w.find_first_of("/:", s), n);
  if (hostEnd == s) return std::nullopt;
  // The port part runs to the first "/"; the path may begin with it. The
  // "?" taken is the first "&" or "?" from where the path starts, and it
  // must be a "?": the path's start is put as late as that allows.
  const size_t slash = std::min(w.find('/', s), n);
  std::vector<size_t> nextMark(n + 1, n);  // the first "&" or "?" at or after i
  for (size_t i = n; i-- > s;) nextMark[i] = (w[i] == '&' || w[i] == '?') ? i : nextMark[i + 1];
  for (size_t k = slash; k > s; --k) {
    const size_t from = (k == slash && k < n) ? k + 1 : k;
    const size_t mark = nextMark[std::min(from, n)];
    if (mark == n || w[mark] != '?') continue;
    LaunchParts parts;
    parts.host = std::string(w.substr(s, std::min(k, hostEnd) - s));
    const size_t amp = std::min(w.find('&', mark + 1), n);
    parts.query = std::string(w.substr(mark + 1, amp - mark - 1));
    if (amp < n) parts.rest = std::string(w.substr(amp + 1));
    return parts;
  }
  return std::nullopt;
}

std::optional<LaunchParts> MatchLaunchWord(std::string_view w) {
  static constexpr std::string_view kScheme = "andora://";
  for (size_t at = w.find(kScheme, 1); at != std::string_view::npos; at = w.find(kScheme, at + 1)) {
    if (w[at - 1] != 'T' && w[at - 1] != 't') continue;
    if (auto parts = MatchAfterScheme(w, at + kScheme.size())) return parts;
  }
  return std::nullopt;
}

}  // namespace

std::optional<LaunchRequest> ParseLaunchUrl(std::string_view commandLine) {
  // A launch string lies inside one word of the command line: the first
  // word that holds one gives it. A launch string of ours is short, so
  // longer words are not looked at.
  if (commandLine.size() > kMaxCommandLine) return std::nullopt;
  std::optional<LaunchParts> m;
  for (size_t begin = 0; begin < commandLine.size() && !m;) {
    size_t end = commandLine.find(' ', begin);
    if (end == std::string_view::npos) end = commandLine.size();
    const std::string_view w = commandLine.substr(begin, end - begin);
    begin = end + 1;
    if (w.size() <= kMaxLaunchWord) m = MatchLaunchWord(w);
  }
  if (!m) return std::nullopt;
  const std::string host = m->host;
  const std::string rawUser = ValueAfterEquals(m->query);
  const std::string room = ValueAfterEquals(m->rest);

  // The decoded name is UTF-8 when the value was; a value carrying raw
  // bytes of code page 936 is converted from it. A name that cannot be
  // carried in the login record (no GBK form) is dropped.
  const std::string decoded = PercentDecode(rawUser);
  std::string user;
  if (IsValidUtf8(rawUser)) {
    std::string gbk;
    if (IsValidUtf8(decoded) && CZqKernel_String::UTF82Ansi(decoded.c_str(), &gbk)) user = decoded;
  } else if (!CZqKernel_String::Ansi2UTF8(decoded.c_str(), &user)) {
    user.clear();
  }

  LaunchRequest r;
  if (!host.empty() && host != "null") r.host = host;
  if (!user.empty() && user != "null") r.userName = user;
  if (!room.empty() && room != "null") r.room = RoomNumber(room);
  return r;
}

LoginForm MakeLoginForm(CClientSettings& settings, const std::optional<LaunchRequest>& request) {
  LoginForm form;
  const std::string saved = settings.GetServerIp();
  form.server = saved;
  if (request) {
    if (!request->userName.empty()) settings.SetUserName(request->userName);
    if (request->room) {
      form.roomFilter = *request->room;
      settings.SetGroup(*request->room);
    }
    if (!request->host.empty()) {
      form.server = request->host;
      // The same server as the saved one (by its address) is no new server.
      const std::string address = CClientSettings::ResolveHostAddress(request->host);
      form.serverFromLink = address.empty() || address != saved;
    }
  }
  form.userName = settings.GetUserName();
  if (!form.serverFromLink && settings.GetIsSavePW() != 0) form.password = settings.GetPassword();
  return form;
}
