// One stream of the sound layer on a connection of its own: the connection,
// the stream made and connected with every wait under a deadline, the
// failure after a good start (a device gone, the server gone) reported
// once, and the stop that waits for the callbacks to end. The microphone,
// the speakers and the monitor capture are each one of these with their own
// read or write callback.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "audio/PulseContext.h"

namespace audio {

class PulseStream {
 public:
  using FailureHandler = std::function<void(const std::string& why)>;
  enum class Direction { kPlayback, kRecord };

  PulseStream() = default;
  ~PulseStream() { Stop(); }
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;

  // A connection of its own to the server. False with Error() set when no
  // server answers, or when the stream is connected already.
  bool Connect(const std::string& clientName);
  // After Connect: a stream named `name` on `device` (the server's name;
  // "" the default device, which the server may move it from). `callbacks`
  // sets the stream's read or write callback (the loop locked) before it
  // connects. On failure the stream and the connection are let go and
  // Error() says "cannot <verb> <device>: <the server's reason>".
  bool Open(Direction direction, const char* name, const pa_sample_spec& spec, const pa_buffer_attr& attr,
            const std::string& device, const std::function<void(pa_stream*)>& callbacks,
            FailureHandler onFailure, std::string endedText);
  // Stops and waits for the callbacks to end. Never from a callback.
  void Stop();

  bool Connected() const { return m_context != nullptr; }
  bool Running() const { return m_running; }
  PulseContext& Context() { return *m_context; }
  pa_stream* Stream() { return m_stream; }
  const std::string& Error() const { return m_error; }
  void SetError(std::string error) { m_error = std::move(error); }

 private:
  static void stateCallback(pa_stream* s, void* self);

  std::unique_ptr<PulseContext> m_context;
  pa_stream* m_stream = nullptr;
  FailureHandler m_onFailure;
  std::string m_endedText;  // "the microphone stream ended"
  std::atomic<bool> m_running{false};
  bool m_failedReported = false;  // loop thread
  std::string m_error;
};

}  // namespace audio
