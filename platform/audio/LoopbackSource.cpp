#include "audio/LoopbackSource.h"

#include <cstring>

#include "audio/AudioDevices.h"

namespace audio {

LoopbackSource::~LoopbackSource() { Stop(); }

LoopbackSource::StartResult LoopbackSource::Start(const std::string& sink, PacketHandler onPacket,
                                                  FailureHandler onFailure) {
  if (m_stream.Connected()) return StartResult::kRunning;
  if (!m_stream.Connect("Tandora computer sound")) return StartResult::kNoDevice;
  m_onPacket = std::move(onPacket);
  DeviceInfo info;
  std::string error;
  if (!FindSink(m_stream.Context(), sink, info, &error) || info.monitorName.empty() || info.rate == 0 ||
      info.channels == 0) {
    m_stream.Stop();
    m_stream.SetError(error.empty() ? "the sink has no monitor" : error);
    return StartResult::kNoDevice;
  }
  m_format = PacketFormat{static_cast<int>(info.rate), info.channels, true};
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, info.rate, info.channels};
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);
  attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10000, &spec));
  const bool ok = m_stream.Open(
      PulseStream::Direction::kRecord, "computer sound", spec, attr, info.monitorName,
      [this](pa_stream* s) { pa_stream_set_read_callback(s, &LoopbackSource::readCallback, this); },
      std::move(onFailure), "the computer-sound stream ended");
  return ok ? StartResult::kStarted : StartResult::kNoStream;
}

void LoopbackSource::Stop() { m_stream.Stop(); }

void LoopbackSource::readCallback(pa_stream* s, size_t, void* p) {
  auto* self = static_cast<LoopbackSource*>(p);
  const size_t frameBytes = sizeof(float) * static_cast<size_t>(self->m_format.channels);
  for (;;) {
    const void* data = nullptr;
    size_t bytes = 0;
    if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
    const size_t frames = bytes / frameBytes;
    if (!data) {
      if (self->m_onPacket) self->m_onPacket(nullptr, frames, true);
    } else if (frames > 0) {
      // The server's memory need not be aligned for floats: copy.
      self->m_aligned.resize(frames * static_cast<size_t>(self->m_format.channels));
      std::memcpy(self->m_aligned.data(), data, frames * frameBytes);
      bool silent = true;
      for (float v : self->m_aligned)
        if (v != 0.0f) {
          silent = false;
          break;
        }
      if (self->m_onPacket) self->m_onPacket(silent ? nullptr : self->m_aligned.data(), frames, silent);
    }
    pa_stream_drop(s);
  }
}

}  // namespace audio
