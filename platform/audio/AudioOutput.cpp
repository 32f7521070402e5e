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
  m_trimAboveUs = buffering.trimAboveUs;
  m_trimToUs = buffering.trimToUs;
  m_ahead.Reset();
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
  m_queue.push_back(Block{std::vector<uint8_t>(data, data + size), tag, std::chrono::steady_clock::now()});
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
    // What waits in the server (and the sink) before this block's first
    // byte; the bytes cut from its head.
    const bool starting = m_headUsed == 0;
    int64_t playsInUs = 0;
    size_t cut = 0;
    if (starting && (m_onHanded || m_trimAboveUs > 0)) {
      pa_usec_t usec = 0;
      int negative = 0;
      if (pa_stream_get_latency(s, &usec, &negative) == 0 && !negative)
        playsInUs = static_cast<int64_t>(usec);
      // From its write on: what waited in the queue before it, too.
      const auto waited = std::chrono::steady_clock::now() - head.written;
      cut = trimLocked(head.bytes,
                       playsInUs + std::chrono::duration_cast<std::chrono::microseconds>(waited).count());
    }
    const size_t take = std::min(room, head.bytes.size() - m_headUsed - cut);
    if (take > 0 &&
        pa_stream_write(s, head.bytes.data() + m_headUsed + cut, take, nullptr, 0, PA_SEEK_RELATIVE) < 0)
      return;
    if (starting && m_onHanded) m_onHanded(head.tag, playsInUs, cut);
    // The latency between the server's timing reports is the library's
    // guess, which goes wrong for as long as the stream stalled or ran dry
    // since the last one: a fresh report for the next block.
    if (starting && (m_onHanded || m_trimAboveUs > 0))
      if (pa_operation* o = pa_stream_update_timing_info(s, nullptr, nullptr)) pa_operation_unref(o);
    m_headUsed += cut + take;
    room -= take;
    if (m_headUsed == head.bytes.size()) {
      m_queue.pop_front();
      m_headUsed = 0;
      --m_pending;
    }
  }
}

size_t AudioOutput::trimLocked(const std::vector<uint8_t>& block, int64_t aheadUs) {
  if (m_trimAboveUs <= 0) return 0;
  size_t cut = 0;
  const bool due = m_ahead.Look(aheadUs, m_trimAboveUs, [&](int64_t leastUs) {
    // Down to the target, in whole steps, at most the block.
    const auto excess = static_cast<size_t>(std::max<int64_t>(0, leastUs - m_trimToUs));
    cut = std::min(excess * (kRateHz * 2) / 1000000 / kTrimStepBytes * kTrimStepBytes,
                   block.size() & ~size_t{1});
    int peak = 0;
    for (size_t i = 0; i + 1 < cut; i += 2) {
      int16_t sample;
      std::memcpy(&sample, block.data() + i, sizeof sample);
      peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak < kQuietPeak;
  }) > 0;
  return due ? cut : 0;
}

void AudioOutput::underflowCallback(pa_stream*, void* p) { static_cast<AudioOutput*>(p)->m_leadDue = true; }

void AudioOutput::writeCallback(pa_stream*, size_t, void* p) {
  auto* self = static_cast<AudioOutput*>(p);
  self->pumpLocked();
  if (self->m_onRequest) self->m_onRequest();
}

}  // namespace audio
