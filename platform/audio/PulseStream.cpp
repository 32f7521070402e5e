#include "audio/PulseStream.h"

namespace audio {

bool PulseStream::Connect(const std::string& clientName) {
  if (m_context) {
    m_error = "the stream runs already";
    return false;
  }
  m_error.clear();
  m_context = std::make_unique<PulseContext>();
  if (!m_context->Connect(clientName)) {
    m_error = m_context->Error();
    m_context.reset();
    return false;
  }
  return true;
}

bool PulseStream::Open(Direction direction, const char* name, const pa_sample_spec& spec,
                       const pa_buffer_attr& attr, const std::string& device,
                       const std::function<void(pa_stream*)>& callbacks, FailureHandler onFailure,
                       std::string endedText) {
  if (!m_context || m_stream) return false;
  m_onFailure = std::move(onFailure);
  m_endedText = std::move(endedText);
  m_failedReported = false;
  const bool record = direction == Direction::kRecord;
  const std::string what = device.empty() ? (record ? "the default source" : "the default sink") : device;
  bool ok = false;
  {
    PulseContext::Lock lock(*m_context);
    // A chosen device that goes away ends the stream (the owner decides
    // what next) rather than moving it to another device.
    // Playback keeps the server's timing at hand (the latency of each
    // block handed over).
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY |
        (record ? 0 : PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE) |
        (device.empty() ? 0 : PA_STREAM_DONT_MOVE));
    m_stream = pa_stream_new(m_context->Context(), name, &spec, nullptr);
    if (m_stream) {
      callbacks(m_stream);
      pa_stream_set_state_callback(m_stream, &PulseStream::stateCallback, this);
      const char* target = device.empty() ? nullptr : device.c_str();
      const int connected =
          record ? pa_stream_connect_record(m_stream, target, &attr, flags)
                 : pa_stream_connect_playback(m_stream, target, &attr, flags, nullptr, nullptr);
      if (connected == 0) {
        m_context->WaitLocked([&] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; },
                              PulseContext::kDefaultTimeout);
        ok = pa_stream_get_state(m_stream) == PA_STREAM_READY;
      }
    }
    if (!ok)
      m_error = std::string(record ? "cannot record from " : "cannot play on ") + what + ": " +
                m_context->ServerError();
    m_running = ok;
  }
  if (!ok) Stop();
  return ok;
}

void PulseStream::Stop() {
  if (!m_context) return;
  {
    PulseContext::Lock lock(*m_context);
    if (m_stream) {
      pa_stream_set_read_callback(m_stream, nullptr, nullptr);
      pa_stream_set_write_callback(m_stream, nullptr, nullptr);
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

void PulseStream::stateCallback(pa_stream* s, void* p) {
  auto* self = static_cast<PulseStream*>(p);
  self->m_context->Notify();
  const pa_stream_state_t state = pa_stream_get_state(s);
  if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && self->m_running) {
    self->m_running = false;
    if (!self->m_failedReported && self->m_onFailure) {
      self->m_failedReported = true;
      self->m_onFailure(self->m_endedText + ": " + self->m_context->ServerError());
    }
  }
}

}  // namespace audio
