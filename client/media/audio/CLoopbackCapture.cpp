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
  m_blockFill = 0;
  const auto result = m_source.Start(
      m_sink, [this](const float* s, size_t frames, bool silent) { OnPacket(s, frames, silent); });
  if (result == audio::LoopbackSource::StartResult::kRunning) return true;
  if (result != audio::LoopbackSource::StartResult::kStarted) {
    if (m_report)
      m_report(result == audio::LoopbackSource::StartResult::kNoDevice ? kOpenFailed : kInitFailed);
    return false;
  }
  MixFormat format{m_source.Format().isFloat, 32, m_source.Format().channels, m_source.Format().rate};
  if (!AdaptMixFormat(format)) {
    m_source.Stop();
    if (m_report) m_report(kFormatRefused);
    return false;
  }
  // The resampler is set up for the format of this capture (set up again
  // when the sink's rate or channel count changed since the last one).
  m_format = format;
  if (!m_resampler.IsSetUp() || m_resampler.InRate() != format.rate ||
      m_resampler.InChannels() != format.channels) {
    if (m_resampler.Init(format.rate, 16000, format.rate * format.channels * 2 / 100, format.channels) != 0) {
      m_source.Stop();
      if (m_report) m_report(kInitFailed);
      return false;
    }
  }
  return true;
}

void CLoopbackCapture::Stop() { m_source.Stop(); }

void CLoopbackCapture::OnPacket(const float* samples, size_t frames, bool silent) {
  if (silent || !samples || frames == 0 || !m_resampler.IsSetUp()) return;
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
