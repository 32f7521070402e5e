#include "client/media/audio/CWaveOut.h"

CWaveOut::~CWaveOut() { Stop(); }

bool CWaveOut::Start() {
  if (m_output.Running()) {
    m_lastError = "the speakers are open already";
    return false;
  }
  m_output.Stop();  // a stream that failed is let go first
  if (!m_output.Start(m_devices.ServerName(), {}, audio::AudioOutput::kLive)) {
    m_lastError = m_output.Error();
    return false;
  }
  return true;
}

bool CWaveOut::Write(const uint8_t* block, int length, uint64_t tag) {
  if (!block || length <= 0) return false;
  sys::MutexLock lock(m_writeLock);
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
