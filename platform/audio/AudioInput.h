// Microphone capture: 16 kHz mono signed 16-bit from one source, handed
// on in whole 1920-byte blocks (60 ms) on the input's own thread. A source
// that goes away mid-stream ends the capture and is reported, once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/PulseStream.h"

namespace audio {

class AudioInput {
 public:
  // On the input's thread, one whole block at a time.
  using DataHandler = std::function<void(const uint8_t* block, size_t size)>;
  // On the input's thread, when the stream fails after a good start.
  using FailureHandler = PulseStream::FailureHandler;

  AudioInput() = default;
  ~AudioInput();
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

  // `source` is the server's name of a source ("" the default one). False
  // with Error() set when the server or the source is missing, or when the
  // input already runs.
  bool Start(const std::string& source, DataHandler onData, FailureHandler onFailure = {});
  // Stops and waits for the handlers to end. Never from a handler.
  void Stop();
  bool Running() const { return m_stream.Running(); }
  const std::string& Error() const { return m_stream.Error(); }

 private:
  static void readCallback(pa_stream* s, size_t bytes, void* self);

  PulseStream m_stream;
  DataHandler m_onData;
  std::vector<uint8_t> m_block;  // loop thread only
  size_t m_fill = 0;
};

}  // namespace audio
