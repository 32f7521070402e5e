#include "speech/SpeechOutput.h"

#include <algorithm>
#include <cstring>

namespace speech {

using audio::PulseContext;

bool SpeechOutput::Start(const std::string& sink, int rateHz) {
  Stop();
  if (rateHz <= 0 || !m_stream.Connect("Tandora text to speech")) return false;
  const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(rateHz), 1};
  m_aheadBytes = static_cast<size_t>(rateHz) * 2 * kAheadMs / 1000;
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);
  // The server holds little (100 ms), so a stop is heard at once.
  attr.tlength = static_cast<uint32_t>(rateHz * 2 / 10);
  return m_stream.Open(
      audio::PulseStream::Direction::kPlayback, "text to speech", spec, attr, sink,
      [this](pa_stream* s) { pa_stream_set_write_callback(s, &SpeechOutput::writeCallback, this); }, {},
      "the speech stream ended");
}

void SpeechOutput::Stop() {
  if (m_stream.Connected()) {
    PulseContext::Lock lock(m_stream.Context());
    m_queue.clear();
    m_head = 0;
  }
  m_stream.Stop();
}

bool SpeechOutput::Write(const int16_t* samples, size_t count, std::stop_token stop) {
  if (!m_stream.Running() || stop.stop_requested()) return false;
  PulseContext& context = m_stream.Context();
  PulseContext::Lock lock(context);
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
  m_queue.insert(m_queue.end(), bytes, bytes + count * 2);
  pumpLocked();
  // The server asks for more within the 100 ms it holds; one that does not
  // for seconds has stalled.
  const bool room = context.WaitLocked(
      [&] {
        return queuedLocked() <= m_aheadBytes || stop.stop_requested() ||
               pa_stream_get_state(m_stream.Stream()) != PA_STREAM_READY;
      },
      kDrainTimeout);
  return room && !stop.stop_requested() && pa_stream_get_state(m_stream.Stream()) == PA_STREAM_READY;
}

bool SpeechOutput::Drain(std::stop_token stop) {
  if (!m_stream.Running()) return false;
  PulseContext& context = m_stream.Context();
  PulseContext::Lock lock(context);
  const auto deadline = std::chrono::steady_clock::now() + kDrainTimeout;
  const auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  };
  if (!context.WaitLocked([&] { return queuedLocked() == 0 || stop.stop_requested(); }, left()) ||
      stop.stop_requested())
    return false;
  const uint64_t before = m_drains;
  pa_operation* op = pa_stream_drain(m_stream.Stream(), &SpeechOutput::drainCallback, this);
  if (!op) return false;
  const bool drained =
      context.WaitLocked([&] { return m_drains != before || stop.stop_requested(); }, left());
  // A drain still running when the stop came finishes (or is cancelled
  // with the stream) by itself.
  pa_operation_unref(op);
  return drained && !stop.stop_requested();
}

void SpeechOutput::Flush() {
  if (!m_stream.Running()) return;
  PulseContext& context = m_stream.Context();
  PulseContext::Lock lock(context);
  m_queue.clear();
  m_head = 0;
  if (pa_operation* op = pa_stream_flush(
          m_stream.Stream(), [](pa_stream*, int, void* c) { static_cast<PulseContext*>(c)->Notify(); },
          &context))
    context.WaitOperationLocked(op);
}

void SpeechOutput::pumpLocked() {
  pa_stream* s = m_stream.Stream();
  if (!s || pa_stream_get_state(s) != PA_STREAM_READY) return;
  const size_t room = pa_stream_writable_size(s);
  if (room == static_cast<size_t>(-1)) return;
  const size_t take = std::min(room, queuedLocked()) & ~size_t{1};
  if (take == 0) return;
  if (pa_stream_write(s, m_queue.data() + m_head, take, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
  m_head += take;
  // The written head goes once it is a good part of what is kept.
  if (m_head == m_queue.size() || m_head > 64 * 1024) {
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(m_head));
    m_head = 0;
  }
}

void SpeechOutput::writeCallback(pa_stream*, size_t, void* p) {
  auto* self = static_cast<SpeechOutput*>(p);
  self->pumpLocked();
  self->m_stream.Context().Notify();
}

void SpeechOutput::drainCallback(pa_stream*, int, void* p) {
  auto* self = static_cast<SpeechOutput*>(p);
  ++self->m_drains;
  self->m_stream.Context().Notify();
}

}  // namespace speech
