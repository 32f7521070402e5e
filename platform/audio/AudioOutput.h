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

#include "audio/PulseContext.h"

namespace audio {

class AudioOutput {
 public:
  using FailureHandler = std::function<void(const std::string& why)>;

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
  bool Running() const { return m_running; }
  const std::string& Error() const { return m_error; }

 private:
  static void writeCallback(pa_stream* s, size_t bytes, void* self);
  static void stateCallback(pa_stream* s, void* self);
  void pumpLocked();  // loop locked

  std::unique_ptr<PulseContext> m_context;
  pa_stream* m_stream = nullptr;
  FailureHandler m_onFailure;
  std::deque<std::vector<uint8_t>> m_queue;  // loop locked
  size_t m_headUsed = 0;                     // bytes of the first block already written
  std::atomic<int> m_pending{0};
  std::atomic<bool> m_running{false};
  bool m_failedReported = false;
  std::string m_error;
};

}  // namespace audio
