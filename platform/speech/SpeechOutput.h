// The sound of text to speech: one playback stream of 16-bit mono samples
// at the synthesiser's rate on a sink ("" the default one, whose monitor
// the computer-sound capture hears). Write queues what the synthesiser
// made and waits while more than kAheadMs wait to be played, so that
// synthesis keeps pace with playback and a stop takes effect at once;
// Drain waits until the last sample was played. Every wait ends when the
// caller's stop is requested, the stream fails or its deadline passes. One
// thread writes; Start and Stop are its owner's.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "audio/PulseStream.h"

namespace speech {

class SpeechOutput {
 public:
  static constexpr int kAheadMs = 150;
  static constexpr std::chrono::milliseconds kDrainTimeout{5000};

  SpeechOutput() = default;
  ~SpeechOutput() { Stop(); }
  SpeechOutput(const SpeechOutput&) = delete;
  SpeechOutput& operator=(const SpeechOutput&) = delete;

  // False with Error() set when no server answers or the sink refuses.
  bool Start(const std::string& sink, int rateHz);
  void Stop();
  bool Running() const { return m_stream.Running(); }
  const std::string& Error() const { return m_stream.Error(); }

  // False when the stream does not run or `stop` was requested.
  bool Write(const int16_t* samples, size_t count, std::stop_token stop);
  // True once everything written has been played.
  bool Drain(std::stop_token stop);
  // What waits, here and in the server, is dropped.
  void Flush();

 private:
  static void writeCallback(pa_stream* s, size_t bytes, void* self);
  static void drainCallback(pa_stream* s, int success, void* self);
  void pumpLocked();  // the loop locked
  size_t queuedLocked() const { return m_queue.size() - m_head; }

  audio::PulseStream m_stream;
  size_t m_aheadBytes = 0;
  std::vector<uint8_t> m_queue;  // the loop locked; bytes before m_head were written
  size_t m_head = 0;
  uint64_t m_drains = 0;  // the loop locked: drains the server finished
};

}  // namespace speech
