#include "audio/AudioInput.h"

#include <cstring>

namespace audio {

AudioInput::~AudioInput() { Stop(); }

bool AudioInput::Start(const std::string& source, DataHandler onData, FailureHandler onFailure) {
  if (!m_stream.Connect("Tandora microphone")) return false;
  m_onData = std::move(onData);
  m_block.assign(kBlockBytes, 0);
  m_fill = 0;
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kRateHz, 1};
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);
  // The server hands the capture on in 10 ms pieces (and keeps its source
  // that short): a block leaves as soon as its last sample is taken, not
  // a block's time after.
  attr.fragsize = kBlockBytes / 6;
  return m_stream.Open(
      PulseStream::Direction::kRecord, "microphone", spec, attr, source,
      [this](pa_stream* s) { pa_stream_set_read_callback(s, &AudioInput::readCallback, this); },
      std::move(onFailure), "the microphone stream ended");
}

void AudioInput::Stop() { m_stream.Stop(); }

void AudioInput::readCallback(pa_stream* s, size_t, void* p) {
  auto* self = static_cast<AudioInput*>(p);
  for (;;) {
    const void* data = nullptr;
    size_t bytes = 0;
    if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
    const auto* in = static_cast<const uint8_t*>(data);
    size_t used = 0;
    while (used < bytes) {
      const size_t take = std::min(bytes - used, kBlockBytes - self->m_fill);
      if (in)
        std::memcpy(self->m_block.data() + self->m_fill, in + used, take);
      else
        std::memset(self->m_block.data() + self->m_fill, 0, take);  // a hole plays as silence
      self->m_fill += take;
      used += take;
      if (self->m_fill == kBlockBytes) {
        self->m_fill = 0;
        if (self->m_onData) self->m_onData(self->m_block.data(), kBlockBytes);
      }
    }
    pa_stream_drop(s);
  }
}

}  // namespace audio
