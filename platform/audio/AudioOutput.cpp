#include "audio/AudioOutput.h"

#include <cstring>

namespace audio {

AudioOutput::~AudioOutput() { Stop(); }

bool AudioOutput::Start(const std::string& sink, FailureHandler onFailure) {
  if (!m_stream.Connect("Tandora speakers")) return false;
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kRateHz, 1};
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);
  // Two blocks in the server; playing starts with the first block.
  attr.tlength = 2 * kBlockBytes;
  attr.prebuf = kBlockBytes;
  attr.minreq = kBlockBytes / 4;
  return m_stream.Open(
      PulseStream::Direction::kPlayback, "playback", spec, attr, sink,
      [this](pa_stream* s) { pa_stream_set_write_callback(s, &AudioOutput::writeCallback, this); },
      std::move(onFailure), "the playback stream ended");
}

void AudioOutput::Stop() {
  if (!m_stream.Connected()) return;
  {
    PulseContext::Lock lock(m_stream.Context());
    m_queue.clear();
    m_headUsed = 0;
    m_pending = 0;
  }
  m_stream.Stop();
}

bool AudioOutput::Write(const uint8_t* data, size_t size) {
  if (!m_stream.Running() || !data || size == 0) return false;
  PulseContext::Lock lock(m_stream.Context());
  pa_stream* s = m_stream.Stream();
  if (!s || pa_stream_get_state(s) != PA_STREAM_READY) return false;
  m_queue.emplace_back(data, data + size);
  ++m_pending;
  pumpLocked();
  return true;
}

void AudioOutput::pumpLocked() {
  pa_stream* s = m_stream.Stream();
  if (!s || pa_stream_get_state(s) != PA_STREAM_READY) return;
  size_t room = pa_stream_writable_size(s);
  while (room > 0 && !m_queue.empty()) {
    std::vector<uint8_t>& head = m_queue.front();
    const size_t take = std::min(room, head.size() - m_headUsed);
    if (pa_stream_write(s, head.data() + m_headUsed, take, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    m_headUsed += take;
    room -= take;
    if (m_headUsed == head.size()) {
      m_queue.pop_front();
      m_headUsed = 0;
      --m_pending;
    }
  }
}

void AudioOutput::writeCallback(pa_stream*, size_t, void* p) { static_cast<AudioOutput*>(p)->pumpLocked(); }

}  // namespace audio
