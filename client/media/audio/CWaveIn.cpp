#include "client/media/audio/CWaveIn.h"

#include "audio/AudioDevices.h"

CWaveIn::~CWaveIn() { Stop(); }

void CWaveIn::EnumDevices() {
  // A cleared list starts the server's names afresh too.
  if (m_deviceNames.empty()) m_sourceNames.clear();
  std::vector<audio::DeviceInfo> devices;
  if (!audio::ListDevices(audio::DeviceKind::Source, devices, &m_lastError)) return;
  for (const auto& d : devices) {
    m_deviceNames.push_back(d.description);
    m_sourceNames.push_back(d.name);
  }
}

int CWaveIn::SetDeviceName(const std::string& serverName) {
  m_deviceName = serverName;
  const size_t listed = m_deviceNames.size();
  m_device = -1;
  for (size_t i = 0; i < listed && m_sourceNames.size() >= listed; ++i)
    if (m_sourceNames[m_sourceNames.size() - listed + i] == serverName) m_device = static_cast<int>(i);
  return m_device;
}

bool CWaveIn::Start() {
  if (m_open) {
    m_lastError = "the microphone is open already";
    return false;
  }
  // The list may have been cleared and filled several times: the server's
  // name is the one listed last under this number.
  std::string source;
  const size_t listed = m_deviceNames.size();
  if (!m_deviceName.empty())
    source = m_deviceName;
  else if (m_device >= 0 && static_cast<size_t>(m_device) < listed && m_sourceNames.size() >= listed)
    source = m_sourceNames[m_sourceNames.size() - listed + static_cast<size_t>(m_device)];
  if (!m_input.Start(source,
                     [this](const uint8_t* block, size_t size) { OnData(block, static_cast<int>(size)); })) {
    m_lastError = m_input.Error();
    return false;
  }
  m_open = true;
  return true;
}

bool CWaveIn::Stop() {
  if (m_open) m_input.Stop();
  m_open = false;
  return true;
}

void CWaveIn::OnData(const uint8_t*, int) {}
