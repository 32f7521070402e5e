#include "client/shell/LaunchUrl.h"

#include <cctype>
#include <climits>
#include <regex>

#include "client/shell/CClientSettings.h"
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

}  // namespace

std::optional<LaunchRequest> ParseLaunchUrl(std::string_view commandLine) {
  static const std::regex pattern("(Tandora|tandora)://([^/ :]+):?([^/ ]*)(/?[^ &?]*)\\?([^ &]*)&?([^ ]*)",
                                  std::regex::ECMAScript);
  // No part of the pattern takes a blank, so a match lies inside one word of
  // the command line: the first word that matches holds the first match.
  // Only words that can match are tried, and only short ones (a launch
  // string of ours is short): the matcher backtracks, and a long word made
  // to fail would keep the client from starting.
  if (commandLine.size() > kMaxCommandLine) return std::nullopt;
  std::smatch m;
  std::string word;
  bool found = false;
  for (size_t begin = 0; begin < commandLine.size() && !found;) {
    size_t end = commandLine.find(' ', begin);
    if (end == std::string_view::npos) end = commandLine.size();
    const std::string_view w = commandLine.substr(begin, end - begin);
    begin = end + 1;
    const size_t scheme = w.find("andora://");
    if (w.size() > kMaxLaunchWord || scheme == std::string_view::npos ||
        w.find('?', scheme) == std::string_view::npos)
      continue;
    word = std::string(w);
    found = std::regex_search(word, m, pattern);
  }
  if (!found) return std::nullopt;
  const std::string host = m[2].str();
  const std::string rawUser = ValueAfterEquals(m[5].str());
  const std::string room = m[6].matched ? ValueAfterEquals(m[6].str()) : std::string();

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
