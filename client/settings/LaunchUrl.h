// The launch string of the client's URL scheme ("tandora://host:port/path?
// user=NAME&room=N", the scheme word also capitalised), as a web page or a
// link starts the client with it. Only the host, the user name and the room
// number are taken; port and path are not used.
//
// A launch string comes from outside: it fills in the login form (server,
// user, room filter) but saves no server address. The form is made with
// MakeLoginForm, which offers the remembered password only for the server
// it was saved with; the login dialog saves a server address once a login to
// it has been accepted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class CClientSettings;

struct LaunchRequest {
  std::string host;      // "" when the string named none (or "null")
  std::string userName;  // UTF-8; "" when none
  std::optional<int> room;
};

// Well-formed in the sense of the launch string's check: lead bytes of up
// to six-byte forms are accepted; an empty text is valid.
bool IsValidUtf8(std::string_view text);
// "%" and two hexadecimal digits become that byte; "%" and two other
// characters stay as they are (the pair is taken whole); "+" stays "+".
std::string PercentDecode(std::string_view text);
// The text after the first "=", "" without one.
std::string ValueAfterEquals(std::string_view part);
// The request of the first launch string in `commandLine`; nullopt when
// there is none (also for a command line longer than kMaxCommandLine; a
// launch string longer than kMaxLaunchWord is not looked at).
constexpr size_t kMaxCommandLine = 8192;
constexpr size_t kMaxLaunchWord = 1024;
std::optional<LaunchRequest> ParseLaunchUrl(std::string_view commandLine);

// What the login form opens with.
struct LoginForm {
  std::string server;
  bool serverFromLink = false;  // the user has not confirmed this server yet
  std::string userName;
  std::string password;  // the remembered one, only for the server it belongs to
  int roomFilter = -1;   // only this room's entry is listed (-1: all)
};

// Applies a request as the client does: the user name and the room number
// are stored in the settings, the host only fills the form.
LoginForm MakeLoginForm(CClientSettings& settings, const std::optional<LaunchRequest>& request);
