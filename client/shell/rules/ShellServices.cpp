#include "client/shell/rules/ShellServices.h"

#include "client/content/rules/ChatRules.h"
#include "client/settings/CClientSettings.h"
#include "common/update/StartUpdater.h"
#include "common/util/CRegistry.h"
#include "common/util/UtilityFunctions.h"

namespace shellservices {

std::string AutoStartProgram() { return GetModuleDirectory() + kProgramName; }

bool ToggleAutoStart(CClientSettings& settings, const std::string& program) {
  settings.SetIsAutoRun(settings.GetIsAutoRun() ? 0 : 1);
  const int on = settings.GetIsAutoRun();
  bool done = false;
  CRegistry registry;
  if (registry.OpenKey(CRegistry::kRunKey)) {
    if (on)
      done = registry.WriteString(kRunValue, program) != 0;
    else {
      std::string existing;
      // A value that is already gone is what was asked for.
      done = !registry.ReadString(kRunValue, existing) || registry.DeleteValue(kRunValue) != 0;
    }
  }
  settings.SetIsAutoRun(on);
  return done;
}

std::optional<std::string> WebSiteAddress(const CClientSettings& settings) {
  const std::string address = settings.GetWebSite();
  if (address.empty()) return std::nullopt;
  return chat::OpenableUrl(address);
}

bool StartUpgrade(std::string* error, const std::string& folder) {
  return update::StartUpdater({}, error, folder);
}

}  // namespace shellservices
