#include "client/media/audio/CLoopbackCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool AdaptMixFormat(MixFormat& format) {
  if (!format.isFloat || format.bitsPerSample != 32 || format.channels < 1 || format.rate < 1) return false;
  format.isFloat = false;
  format.bitsPerSample = 16;
  return true;
}

CLoopbackCapture::CLoopbackCapture(Deliver deliver, Report report, std::string sink)
    : m_deliver(std::move(deliver)), m_report(std::move(report)), m_sink(std::move(sink)) {}

CLoopbackCapture::~CLoopbackCapture() { Stop(); }

bool CLoopbackCapture::Start() {
  m_ready = false;
  const auto result = m_source.Start(
      m_sink, [this](const float* s, size_t frames, bool silent) { OnPacket(s, frames, silent); });
  if (result == audio::LoopbackSource::StartResult::kRunning) return true;
  if (result != audio::LoopbackSource::StartResult::kStarted) {
    if (m_report)
      m_report(result == audio::LoopbackSource::StartResult::kNoDevice ? kOpenFailed : kInitFailed);
    return false;
  }
  const auto& f = m_source.Format();
  MixFormat format{f.isFloat, 32, f.channels, f.rate};
  if (!AdaptMixFormat(format)) {
    m_source.Stop();
    if (m_report) m_report(kFormatRefused);
    return false;
  }
  if (!Prepare(f.rate, f.channels, f.isFloat)) {
    m_source.Stop();
    if (m_report) m_report(kInitFailed);
    return false;
  }
  return true;
}

bool CLoopbackCapture::Prepare(int rate, int channels, bool isFloat) {
  m_ready = false;
  MixFormat format{isFloat, 32, channels, rate};
  if (!AdaptMixFormat(format)) return false;
  m_blockFill = 0;
  m_format = format;
  // Set up again when the sink's rate or channel count changed since the
  // last capture.
  if (!m_resampler.IsSetUp() || m_resampler.InRate() != rate || m_resampler.InChannels() != channels)
    if (m_resampler.Init(rate, 16000, rate * channels * 2 / 100, channels) != 0) return false;
  m_ready = true;
  return true;
}

void CLoopbackCapture::Stop() {
  m_source.Stop();
  m_ready = false;
}

void CLoopbackCapture::OnPacket(const float* samples, size_t frames, bool silent) {
  if (!m_ready || silent || !samples || frames == 0) return;
  const size_t count = frames * static_cast<size_t>(m_format.channels);
  if (m_adapted.size() < count) m_adapted.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const float v = std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f;
    m_adapted[i] = static_cast<int16_t>(std::lrint(v));
  }
  const int inBytes = static_cast<int>(count * 2);
  // 16 kHz mono 16-bit for these frames, and room for the filter's delay.
  const size_t capacity = frames * 32000 / static_cast<size_t>(m_format.rate) + 4096;
  if (m_converted.size() < capacity) m_converted.resize(capacity);
  int got = 0;
  if (m_resampler.Run(reinterpret_cast<const uint8_t*>(m_adapted.data()), inBytes, m_converted.data(),
                      static_cast<int>(m_converted.size()), &got) != 0)
    return;
  int used = 0;
  while (used < got) {
    const int take = std::min(got - used, kBlockBytes - m_blockFill);
    std::memcpy(m_block + m_blockFill, m_converted.data() + used, static_cast<size_t>(take));
    m_blockFill += take;
    used += take;
    if (m_blockFill == kBlockBytes) {
      m_blockFill = 0;
      ++m_blocks;
      if (m_deliver) m_deliver(m_block);
    }
  }
}
