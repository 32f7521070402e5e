#include "audio/AudioInput.h"

#include <cstring>

namespace audio {

AudioInput::~AudioInput() { Stop(); }

bool AudioInput::Start(const std::string& source, DataHandler onData, FailureHandler onFailure) {
  if (m_context) {
    m_error = "the input runs already";
    return false;
  }
  m_error.clear();
  m_onData = std::move(onData);
  m_onFailure = std::move(onFailure);
  m_block.assign(kBlockBytes, 0);
  m_fill = 0;
  m_failedReported = false;
  m_context = std::make_unique<PulseContext>();
  if (!m_context->Connect("Tandora microphone")) {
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
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | (source.empty() ? 0 : PA_STREAM_DONT_MOVE));
    m_stream = pa_stream_new(m_context->Context(), "microphone", &spec, nullptr);
    if (m_stream) {
      pa_stream_set_read_callback(m_stream, &AudioInput::readCallback, this);
      pa_stream_set_state_callback(m_stream, &AudioInput::stateCallback, this);
      pa_buffer_attr attr;
      std::memset(&attr, 0xff, sizeof attr);
      attr.fragsize = kBlockBytes;
      if (pa_stream_connect_record(m_stream, source.empty() ? nullptr : source.c_str(), &attr, flags) == 0) {
        m_context->WaitLocked([&] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; },
                              PulseContext::kDefaultTimeout);
        ok = pa_stream_get_state(m_stream) == PA_STREAM_READY;
      }
      if (!ok)
        m_error = "cannot record from " + (source.empty() ? std::string("the default source") : source) +
                  ": " + m_context->ServerError();
    } else {
      m_error = "cannot make a record stream: " + m_context->ServerError();
    }
    m_running = ok;
  }
  if (!ok) Stop();
  return ok;
}

void AudioInput::Stop() {
  if (!m_context) return;
  {
    PulseContext::Lock lock(*m_context);
    if (m_stream) {
      pa_stream_set_read_callback(m_stream, nullptr, nullptr);
      pa_stream_set_state_callback(m_stream, nullptr, nullptr);
      pa_stream_disconnect(m_stream);
      pa_stream_unref(m_stream);
      m_stream = nullptr;
    }
    m_running = false;
  }
  m_context->Disconnect();
  m_context.reset();
}

void AudioInput::stateCallback(pa_stream* s, void* p) {
  auto* self = static_cast<AudioInput*>(p);
  self->m_context->Notify();
  const pa_stream_state_t state = pa_stream_get_state(s);
  if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && self->m_running) {
    self->m_running = false;
    if (!self->m_failedReported && self->m_onFailure) {
      self->m_failedReported = true;
      self->m_onFailure("the microphone stream ended: " + self->m_context->ServerError());
    }
  }
}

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
