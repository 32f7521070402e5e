#include "audio/LoopbackSource.h"

#include <cstring>

#include "audio/AudioDevices.h"

namespace audio {

LoopbackSource::~LoopbackSource() { Stop(); }

LoopbackSource::StartResult LoopbackSource::Start(const std::string& sink, PacketHandler onPacket,
                                                  FailureHandler onFailure) {
  if (m_context) return StartResult::kRunning;
  m_error.clear();
  m_onPacket = std::move(onPacket);
  m_onFailure = std::move(onFailure);
  m_failedReported = false;
  m_context = std::make_unique<PulseContext>();
  if (!m_context->Connect("Tandora computer sound")) {
    m_error = m_context->Error();
    m_context.reset();
    return StartResult::kNoDevice;
  }
  DeviceInfo info;
  if (!FindSink(*m_context, sink, info, &m_error) || info.monitorName.empty() || info.rate == 0 ||
      info.channels == 0) {
    if (m_error.empty()) m_error = "the sink has no monitor";
    Stop();
    return StartResult::kNoDevice;
  }
  m_format = PacketFormat{static_cast<int>(info.rate), info.channels, true};
  bool ok = false;
  {
    PulseContext::Lock lock(*m_context);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, info.rate, info.channels};
    m_stream = pa_stream_new(m_context->Context(), "computer sound", &spec, nullptr);
    if (m_stream) {
      pa_stream_set_read_callback(m_stream, &LoopbackSource::readCallback, this);
      pa_stream_set_state_callback(m_stream, &LoopbackSource::stateCallback, this);
      pa_buffer_attr attr;
      std::memset(&attr, 0xff, sizeof attr);
      attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10000, &spec));
      if (pa_stream_connect_record(
              m_stream, info.monitorName.c_str(), &attr,
              static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE)) == 0) {
        m_context->WaitLocked([&] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; },
                              PulseContext::kDefaultTimeout);
        ok = pa_stream_get_state(m_stream) == PA_STREAM_READY;
      }
    }
    if (!ok) m_error = "cannot record " + info.monitorName + ": " + m_context->ServerError();
    m_running = ok;
  }
  if (!ok) {
    Stop();
    return StartResult::kNoStream;
  }
  return StartResult::kStarted;
}

void LoopbackSource::Stop() {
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

void LoopbackSource::stateCallback(pa_stream* s, void* p) {
  auto* self = static_cast<LoopbackSource*>(p);
  self->m_context->Notify();
  const pa_stream_state_t state = pa_stream_get_state(s);
  if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && self->m_running) {
    self->m_running = false;
    if (!self->m_failedReported && self->m_onFailure) {
      self->m_failedReported = true;
      self->m_onFailure("the computer-sound stream ended: " + self->m_context->ServerError());
    }
  }
}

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
