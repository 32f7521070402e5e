#include "client/media/audio/DeviceChoice.h"

bool DeviceChoice::Enum(std::string& error) {
  // A cleared list starts the server's names afresh too.
  if (m_names.empty()) m_serverNames.clear();
  std::vector<audio::DeviceInfo> devices;
  if (!audio::ListDevices(m_kind, devices, &error)) return false;
  for (const auto& d : devices) {
    m_names.push_back(d.description);
    m_serverNames.push_back(d.name);
  }
  return true;
}

int DeviceChoice::SetDeviceName(const std::string& serverName) {
  m_chosenName = serverName;
  const size_t listed = m_names.size();
  m_device = -1;
  for (size_t i = 0; i < listed && m_serverNames.size() >= listed; ++i)
    if (m_serverNames[m_serverNames.size() - listed + i] == serverName) m_device = static_cast<int>(i);
  return m_device;
}

std::string DeviceChoice::ServerName() const {
  if (!m_chosenName.empty()) return m_chosenName;
  // The list may have been cleared and filled several times: the server's
  // name is the one listed last under this number.
  const size_t listed = m_names.size();
  if (m_device >= 0 && static_cast<size_t>(m_device) < listed && m_serverNames.size() >= listed)
    return m_serverNames[m_serverNames.size() - listed + static_cast<size_t>(m_device)];
  return {};
}
