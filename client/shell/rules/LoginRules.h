// The login dialog's decisions without windows: the checks of the typed
// name and password against their 30-byte record fields (29 GBK bytes and
// the terminating zero), and whether a press opens a new login connection
// or sends the login again on the open one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace loginrules {

constexpr size_t kFieldBytes = 29;  // record field of 30 bytes with its zero

struct Refusal {
  std::string caption;
  std::string text;
};

// Nothing when the name and the password fit their fields (UTF-8 in,
// counted in the bytes the record carries).
std::optional<Refusal> CheckFields(std::string_view userName, std::string_view password);

enum class Step {
  NewConnection,  // stop a running login connection first, then open one
  Resend,         // the login record again on the open connection
};

// `typed` is the address combo's edit text, `configured` the settings'
// server address (dotted), `loginOpen` whether the login connection runs.
// An unchanged address with the connection open sends again, whatever the
// dialog believed about its connecting state: the connection sends the
// login only once by itself.
Step ChooseStep(std::string_view typed, std::string_view configured, bool loginOpen);

}  // namespace loginrules
