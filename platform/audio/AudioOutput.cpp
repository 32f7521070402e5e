#include "audio/AudioOutput.h"

#include <cstring>

namespace audio {

AudioOutput::~AudioOutput() { Stop(); }

bool AudioOutput::Start(const std::string& sink, FailureHandler onFailure) {
  if (m_context) {
    m_error = "the output runs already";
    return false;
  }
  m_error.clear();
  m_onFailure = std::move(onFailure);
  m_failedReported = false;
  m_context = std::make_unique<PulseContext>();
  if (!m_context->Connect("Tandora speakers")) {
    m_error = m_context->Error();
    m_context.reset();
    return false;
  }
  bool ok = false;
  {
    PulseContext::Lock lock(*m_context);
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRateHz, 1};
    // A chosen device that goes away ends the stream (the owner decides
    // what next) rather than moving it to another device.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | (sink.empty() ? 0 : PA_STREAM_DONT_MOVE));
    m_stream = pa_stream_new(m_context->Context(), "playback", &spec, nullptr);
    if (m_stream) {
      pa_stream_set_write_callback(m_stream, &AudioOutput::writeCallback, this);
      pa_stream_set_state_callback(m_stream, &AudioOutput::stateCallback, this);
      pa_buffer_attr attr;
      std::memset(&attr, 0xff, sizeof attr);
      // Two blocks in the server; playing starts with the first block.
      attr.tlength = 2 * kBlockBytes;
      attr.prebuf = kBlockBytes;
      attr.minreq = kBlockBytes / 4;
      if (pa_stream_connect_playback(m_stream, sink.empty() ? nullptr : sink.c_str(), &attr, flags, nullptr,
                                     nullptr) == 0) {
        m_context->WaitLocked([&] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; },
                              PulseContext::kDefaultTimeout);
        ok = pa_stream_get_state(m_stream) == PA_STREAM_READY;
      }
      if (!ok)
        m_error = "cannot play on " + (sink.empty() ? std::string("the default sink") : sink) + ": " +
                  m_context->ServerError();
    } else {
      m_error = "cannot make a playback stream: " + m_context->ServerError();
    }
    m_running = ok;
  }
  if (!ok) Stop();
  return ok;
}

void AudioOutput::Stop() {
  if (!m_context) return;
  {
    PulseContext::Lock lock(*m_context);
    if (m_stream) {
      pa_stream_set_write_callback(m_stream, nullptr, nullptr);
      pa_stream_set_state_callback(m_stream, nullptr, nullptr);
      pa_stream_disconnect(m_stream);
      pa_stream_unref(m_stream);
      m_stream = nullptr;
    }
    m_queue.clear();
    m_headUsed = 0;
    m_pending = 0;
    m_running = false;
  }
  m_context->Disconnect();
  m_context.reset();
}

bool AudioOutput::Write(const uint8_t* data, size_t size) {
  if (!m_context || !m_running || !data || size == 0) return false;
  PulseContext::Lock lock(*m_context);
  if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY) return false;
  m_queue.emplace_back(data, data + size);
  ++m_pending;
  pumpLocked();
  return true;
}

void AudioOutput::pumpLocked() {
  if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY) return;
  size_t room = pa_stream_writable_size(m_stream);
  while (room > 0 && !m_queue.empty()) {
    std::vector<uint8_t>& head = m_queue.front();
    const size_t take = std::min(room, head.size() - m_headUsed);
    if (pa_stream_write(m_stream, head.data() + m_headUsed, take, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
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

void AudioOutput::stateCallback(pa_stream* s, void* p) {
  auto* self = static_cast<AudioOutput*>(p);
  self->m_context->Notify();
  const pa_stream_state_t state = pa_stream_get_state(s);
  if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && self->m_running) {
    self->m_running = false;
    if (!self->m_failedReported && self->m_onFailure) {
      self->m_failedReported = true;
      self->m_onFailure("the playback stream ended: " + self->m_context->ServerError());
    }
  }
}

}  // namespace audio
