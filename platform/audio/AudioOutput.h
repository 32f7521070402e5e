// Playback of 16 kHz mono signed 16-bit blocks on one sink. Written blocks
// wait in the output's queue until the server asks for them; Pending()
// counts the blocks not yet (wholly) handed to the server, which the
// caller uses to bound the delay. The server keeps about two blocks of its
// own. A sink that goes away ends the output: later writes fail.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/PulseStream.h"

namespace audio {

class AudioOutput {
 public:
  using FailureHandler = PulseStream::FailureHandler;

  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // `sink` is the server's name of a sink ("" the default one).
  bool Start(const std::string& sink, FailureHandler onFailure = {});
  // Queues a copy of `size` bytes. False when the output is not running.
  bool Write(const uint8_t* data, size_t size);
  int Pending() const { return m_pending; }
  void Stop();
  bool Running() const { return m_stream.Running(); }
  const std::string& Error() const { return m_stream.Error(); }

 private:
  static void writeCallback(pa_stream* s, size_t bytes, void* self);
  void pumpLocked();  // loop locked

  PulseStream m_stream;
  std::deque<std::vector<uint8_t>> m_queue;  // loop locked
  size_t m_headUsed = 0;                     // bytes of the first block already written
  std::atomic<int> m_pending{0};
};

}  // namespace audio
