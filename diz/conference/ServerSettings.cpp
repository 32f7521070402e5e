#include "diz/conference/ServerSettings.h"

#include <cstdint>

ServerSettings::ServerSettings(const std::string& iniPath) : m_ini(iniPath) {
  auto on = [this](const char* key) { return m_ini.ReadString("DIZ", key) == "1"; };
  m_isP2PVideo = on("isP2PVideo");
  m_passWordValidate = on("PassWordValidate");
  m_autoUpdate = on("AutoUpdate");
  m_isHideMainFrame = on("isHideMainFrame");
  m_bootRun = on("BootRun");
  m_webLogin = TextToInt(m_ini.ReadString("DIZ", "WebLogin"));
  // Peer-to-peer audio always starts off, whatever the file holds.
  m_isP2PAudio = false;
  m_isOpenTCP = on("isOpenTCP");
}

void ServerSettings::SetPassWordValidate(bool on) {
  m_passWordValidate = on;
  m_ini.WriteString("DIZ", "PassWordValidate", on ? "1" : "0", true);
}

void ServerSettings::SetAutoUpdate(bool on) {
  m_autoUpdate = on;
  m_ini.WriteString("DIZ", "AutoUpdate", on ? "1" : "0", true);
}

void ServerSettings::SetBootRun(bool on) {
  m_bootRun = on;
  m_ini.WriteString("DIZ", "BootRun", on ? "1" : "0", true);
}

int32_t ServerSettings::TextToInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) return negative ? INT32_MIN : INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}
