#include "client/media/audio/CWaveOut.h"

#include "audio/AudioDevices.h"

CWaveOut::~CWaveOut() { Stop(); }

void CWaveOut::EnumDevices() {
  // A cleared list starts the server's names afresh too.
  if (m_deviceNames.empty()) m_sinkNames.clear();
  std::vector<audio::DeviceInfo> devices;
  if (!audio::ListDevices(audio::DeviceKind::Sink, devices, &m_lastError)) return;
  for (const auto& d : devices) {
    m_deviceNames.push_back(d.description);
    m_sinkNames.push_back(d.name);
  }
}

int CWaveOut::SetDeviceName(const std::string& serverName) {
  m_deviceName = serverName;
  const size_t listed = m_deviceNames.size();
  m_device = -1;
  for (size_t i = 0; i < listed && m_sinkNames.size() >= listed; ++i)
    if (m_sinkNames[m_sinkNames.size() - listed + i] == serverName) m_device = static_cast<int>(i);
  return m_device;
}

bool CWaveOut::Start() {
  if (m_output.Running()) {
    m_lastError = "the speakers are open already";
    return false;
  }
  m_output.Stop();  // a stream that failed is let go first
  std::string sink;
  const size_t listed = m_deviceNames.size();
  if (!m_deviceName.empty())
    sink = m_deviceName;
  else if (m_device >= 0 && static_cast<size_t>(m_device) < listed && m_sinkNames.size() >= listed)
    sink = m_sinkNames[m_sinkNames.size() - listed + static_cast<size_t>(m_device)];
  if (!m_output.Start(sink, {}, audio::AudioOutput::kLive)) {
    m_lastError = m_output.Error();
    return false;
  }
  return true;
}

bool CWaveOut::Write(const uint8_t* block, int length, uint64_t tag) {
  if (!block || length <= 0) return false;
  std::lock_guard lock(m_writeLock);
  if (!m_output.Running()) return false;
  if (m_output.Pending() > kMaxPending) {
    ++m_dropped;
    return true;
  }
  return m_output.Write(block, static_cast<size_t>(length), tag);
}

bool CWaveOut::Stop() {
  m_output.Stop();
  return true;
}
