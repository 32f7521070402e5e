#include "client/media/audio/COpusAudio.h"

#include <opus/opus.h>

#include <algorithm>
#include <cstring>

void COpusAudio::EncoderDeleter::operator()(OpusEncoder* e) const { opus_encoder_destroy(e); }

COpusAudio::COpusAudio() : m_voice(makeEncoder(false, false)), m_music(makeEncoder(true, false)) {}

COpusAudio::~COpusAudio() = default;

COpusAudio::Encoder COpusAudio::makeEncoder(bool music, bool reset) {
  const int application = (music || reset) ? OPUS_APPLICATION_AUDIO : OPUS_APPLICATION_VOIP;
  int error = OPUS_OK;
  Encoder e(opus_encoder_create(16000, 1, application, &error));
  if (error != OPUS_OK || !e) return nullptr;
  OpusEncoder* p = e.get();
  opus_encoder_ctl(p, OPUS_SET_COMPLEXITY(music ? 10 : 9));
  opus_encoder_ctl(p, OPUS_SET_PACKET_LOSS_PERC(6));
  opus_encoder_ctl(p, OPUS_SET_SIGNAL((music || reset) ? OPUS_SIGNAL_MUSIC : OPUS_SIGNAL_VOICE));
  // After a reset the music encoder keeps the codec's own choices for
  // these three.
  if (!(music && reset)) {
    opus_encoder_ctl(p, OPUS_SET_VBR(1));
    opus_encoder_ctl(p, OPUS_SET_VBR_CONSTRAINT(1));
    opus_encoder_ctl(p, OPUS_SET_DTX(1));
  }
  return e;
}

void COpusAudio::ResetForMusic() {
  Encoder voice = makeEncoder(false, true), music = makeEncoder(true, true);
  sys::MutexLock lock(m_encoderLock);
  m_voice = std::move(voice);
  m_music = std::move(music);
}

int COpusAudio::Encode(const int16_t* pcm, uint8_t* out, int capacity, int music) {
  if (!pcm || !out || capacity <= 0) return OPUS_BAD_ARG;
  ISpeechRecognition* recognizer = m_recognizer.load();
  if (recognizer && m_speechSource == 1) recognizer->PushAudio(pcm, kFrameSamples);
  sys::MutexLock lock(m_encoderLock);
  OpusEncoder* e = music ? m_music.get() : m_voice.get();
  if (!e) return OPUS_INVALID_STATE;
  return opus_encode(e, pcm, kFrameSamples, out, std::min(capacity, kMaxPacketBytes));
}

bool COpusAudio::ReadEncoderSettings(bool music, OpusEncoderSettings& s) {
  sys::MutexLock lock(m_encoderLock);
  OpusEncoder* e = music ? m_music.get() : m_voice.get();
  if (!e) return false;
  s = ReadOpusEncoderSettings(e);
  return true;
}

OpusEncoderSettings ReadOpusEncoderSettings(OpusEncoder* e) {
  OpusEncoderSettings s;
  opus_int32 v = 0;
  opus_encoder_ctl(e, OPUS_GET_APPLICATION(&v)), s.application = v;
  opus_encoder_ctl(e, OPUS_GET_COMPLEXITY(&v)), s.complexity = v;
  opus_encoder_ctl(e, OPUS_GET_PACKET_LOSS_PERC(&v)), s.packetLossPercent = v;
  opus_encoder_ctl(e, OPUS_GET_SIGNAL(&v)), s.signal = v;
  opus_encoder_ctl(e, OPUS_GET_VBR(&v)), s.vbr = v;
  opus_encoder_ctl(e, OPUS_GET_VBR_CONSTRAINT(&v)), s.vbrConstraint = v;
  opus_encoder_ctl(e, OPUS_GET_DTX(&v)), s.dtx = v;
  return s;
}

void COpusAudio::SetEchoboxPath(std::filesystem::path file) {
  sys::MutexLock lock(m_loadLock);
  m_path = std::move(file);
  m_tried = false;
}

bool COpusAudio::ensureLoaded() {
  if (m_loaded.load(std::memory_order_acquire)) return true;
  sys::MutexLock lock(m_loadLock);
  if (m_loaded.load(std::memory_order_relaxed)) return true;
  // A missing plug-in is looked for again, but not for every 10 ms chunk.
  const auto now = std::chrono::steady_clock::now();
  if (m_tried && now - m_lastTry < std::chrono::seconds(1)) return false;
  m_tried = true;
  m_lastTry = now;
  const bool ok = m_path.empty() ? m_loader.Load() : m_loader.LoadFrom(m_path);
  if (ok) m_loaded.store(true, std::memory_order_release);
  return ok;
}

void COpusAudio::LoadEchobox() { ensureLoaded(); }

std::string COpusAudio::EchoboxError() {
  sys::MutexLock lock(m_loadLock);
  return m_loader.Error();
}

void COpusAudio::SetProcessing(int aec, int ns, int agc) {
  if (EchoboxLoaded()) m_loader.SetAll(aec != 0, ns != 0, 1, agc != 0);
}

void COpusAudio::SetAec(int on) {
  if (EchoboxLoaded()) m_loader.SetAec(on);
}

void COpusAudio::SetNs(int on) {
  if (EchoboxLoaded()) m_loader.SetNs(on, 1);
}

void COpusAudio::SetAgc2(int on) {
  if (EchoboxLoaded()) m_loader.SetAgc2(on);
}

void COpusAudio::EchoCapture(const int16_t* in, int16_t* out) {
  if (!in || !out) return;
  if (!ensureLoaded()) {
    if (in != out) std::memcpy(out, in, kFrameSamples * sizeof(int16_t));
    return;
  }
  // The plug-in's capture takes a writable input.
  int16_t chunk[kChunkSamples];
  for (int k = 0; k < kFrameSamples / kChunkSamples; ++k) {
    std::memcpy(chunk, in + k * kChunkSamples, sizeof chunk);
    m_loader.Capture(chunk, out + k * kChunkSamples);
  }
}

void COpusAudio::EchoPlayback(const int16_t* far, int samples) {
  if (!far || samples <= 0 || !ensureLoaded()) return;
  int16_t chunk[kChunkSamples];
  for (int k = 0; k < std::min(samples, kFrameSamples) / kChunkSamples; ++k) {
    std::memcpy(chunk, far + k * kChunkSamples, sizeof chunk);
    m_loader.Playback(chunk);
  }
}
