#include "client/media/audio/CMyWaveIn.h"

#include <cstring>

#include "client/media/audio/AudioEngine.h"

CMyWaveIn::~CMyWaveIn() { Stop(); }

void CMyWaveIn::SetSending(bool on) {
  sys::MutexLock lock(m_lock);
  m_sending = on;
}

bool CMyWaveIn::Sending() {
  sys::MutexLock lock(m_lock);
  return m_sending;
}

void CMyWaveIn::OnData(const uint8_t* block, int length) {
  if (!block || length != CPcmBuffer::kFrameBytes) return CWaveIn::OnData(block, length);
  // The camera's sound replaces the microphone's block (nothing while none came).
  int16_t camera[CPcmBuffer::kFrameSamples];
  if (m_engine.UsesIpCameraAudio()) {
    if (!m_engine.TakeIpCameraAudio(camera)) return;
    block = reinterpret_cast<const uint8_t*>(camera);
  }
  const int mode = m_engine.InputMode();
  if (mode == 2) {
    m_engine.WriteMixerInput(AudioEngine::kMicKey, block);
    return CWaveIn::OnData(block, length);
  }
  if (mode == 1) return CWaveIn::OnData(block, length);

  int16_t frame[CPcmBuffer::kFrameSamples];
  std::memcpy(frame, block, sizeof frame);
  m_engine.WriteOwnVoice(block);
  m_engine.MeasureCaptureLevel(frame);
  {
    sys::MutexLock lock(m_lock);
    if (m_sending) m_engine.SendOwnFrame(frame, mode);
  }
  CWaveIn::OnData(block, length);
}
