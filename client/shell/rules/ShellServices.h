// The shell's services without a window: start at log-on (the Run value
// "TandoraExBootRun", an autostart entry of the desktop), the web site's
// address from Client.ini, and the updater started beside the executable.
#pragma once

#include <optional>
#include <string>

class CClientSettings;

namespace shellservices {

constexpr char kRunValue[] = "TandoraExBootRun";
constexpr char kProgramName[] = "Tandora";

// The program the Run value starts: the executable's folder and its name.
std::string AutoStartProgram();
// 33102: isAutoRun inverted, then the Run value written (on) or removed
// (off) to match what the file now holds; false when the value could not
// be changed. `program` is what the value starts.
bool ToggleAutoStart(CClientSettings& settings, const std::string& program);

// 32932: the "webSite" key when it is an http or https address.
std::optional<std::string> WebSiteAddress(const CClientSettings& settings);

// 32943, after the window closed: `folder`/Update (the executable's folder
// when empty) started by its absolute path, without a shell; an Update in
// the current folder is never run. False with `error` when it cannot start.
bool StartUpgrade(std::string* error, const std::string& folder = {});

}  // namespace shellservices
