#include "audio/AudioOutput.h"

#include <algorithm>
#include <cstring>

namespace audio {

AudioOutput::~AudioOutput() { Stop(); }

void AudioOutput::SetHandlers(RequestHandler onRequest, HandedHandler onHanded) {
  m_onRequest = std::move(onRequest);
  m_onHanded = std::move(onHanded);
}

bool AudioOutput::Start(const std::string& sink, FailureHandler onFailure, Buffering buffering) {
  if (!m_stream.Connect("Tandora speakers")) return false;
  m_leadBytes = buffering.leadBytes & ~size_t{1};
  m_leadDue = true;
  m_roomBytes = buffering.roomBytes;
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kRateHz, 1};
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);
  // Playing starts (and after running dry, starts again) with the first
  // whole block.
  attr.tlength = static_cast<uint32_t>(std::max(buffering.serverBytes, kBlockBytes));
  attr.prebuf = kBlockBytes;
  attr.minreq = kBlockBytes / 4;
  return m_stream.Open(
      PulseStream::Direction::kPlayback, "playback", spec, attr, sink,
      [this](pa_stream* s) {
        pa_stream_set_write_callback(s, &AudioOutput::writeCallback, this);
        pa_stream_set_underflow_callback(s, &AudioOutput::underflowCallback, this);
      },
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

bool AudioOutput::HasRoom() {
  if (!m_stream.Running()) return false;
  PulseContext::Lock lock(m_stream.Context());
  pa_stream* s = m_stream.Stream();
  if (!s || pa_stream_get_state(s) != PA_STREAM_READY || !m_queue.empty()) return false;
  // What the server holds of this stream: its buffer less what it asks for.
  const pa_buffer_attr* attr = pa_stream_get_buffer_attr(s);
  const size_t writable = pa_stream_writable_size(s);
  if (!attr || writable == static_cast<size_t>(-1)) return false;
  return writable >= attr->tlength || attr->tlength - writable <= m_roomBytes;
}

bool AudioOutput::Write(const uint8_t* data, size_t size, uint64_t tag) {
  if (!m_stream.Running() || !data || size == 0) return false;
  PulseContext::Lock lock(m_stream.Context());
  pa_stream* s = m_stream.Stream();
  if (!s || pa_stream_get_state(s) != PA_STREAM_READY) return false;
  m_queue.push_back(Block{std::vector<uint8_t>(data, data + size), tag});
  ++m_pending;
  pumpLocked();
  return true;
}

void AudioOutput::pumpLocked() {
  pa_stream* s = m_stream.Stream();
  if (!s || pa_stream_get_state(s) != PA_STREAM_READY) return;
  size_t room = pa_stream_writable_size(s);
  while (room > 0 && !m_queue.empty()) {
    Block& head = m_queue.front();
    if (m_headUsed == 0 && m_leadDue && m_leadBytes > 0) {
      static const std::vector<uint8_t> silence(kBlockBytes, 0);
      const size_t lead = std::min<size_t>({m_leadBytes, silence.size(), room}) & ~size_t{1};
      if (pa_stream_write(s, silence.data(), lead, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      room -= lead;
    }
    m_leadDue = false;
    if (room == 0) return;
    const size_t take = std::min(room, head.bytes.size() - m_headUsed);
    // What waits in the server (and the sink) before this block's first byte.
    int64_t playsInUs = 0;
    if (m_headUsed == 0 && m_onHanded) {
      pa_usec_t usec = 0;
      int negative = 0;
      if (pa_stream_get_latency(s, &usec, &negative) == 0 && !negative)
        playsInUs = static_cast<int64_t>(usec);
    }
    if (pa_stream_write(s, head.bytes.data() + m_headUsed, take, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    if (m_headUsed == 0 && m_onHanded) m_onHanded(head.tag, playsInUs);
    m_headUsed += take;
    room -= take;
    if (m_headUsed == head.bytes.size()) {
      m_queue.pop_front();
      m_headUsed = 0;
      --m_pending;
    }
  }
}

void AudioOutput::underflowCallback(pa_stream*, void* p) { static_cast<AudioOutput*>(p)->m_leadDue = true; }

void AudioOutput::writeCallback(pa_stream*, size_t, void* p) {
  auto* self = static_cast<AudioOutput*>(p);
  self->pumpLocked();
  if (self->m_onRequest) self->m_onRequest();
}

}  // namespace audio
