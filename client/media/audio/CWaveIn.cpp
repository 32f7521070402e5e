#include "client/media/audio/CWaveIn.h"

CWaveIn::~CWaveIn() { Stop(); }

bool CWaveIn::Start() {
  if (m_open) {
    m_lastError = "the microphone is open already";
    return false;
  }
  if (!m_input.Start(m_devices.ServerName(),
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
