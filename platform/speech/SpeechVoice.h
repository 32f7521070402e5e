// Text to speech over espeak-ng: a voice that speaks a text, in code page
// 936, synchronously on the caller's thread into its own playback stream
// (SpeechOutput), at volume 100, with the voice cmn-latn-pinyin for a text
// with Chinese characters and en for any other. espeak-ng is one engine
// per process: it is started once, on the first voice, and speeches of
// all voices take turns.
#pragma once

#include <memory>
#include <stop_token>
#include <string>

#include "speech/SpeechOutput.h"

namespace speech {

class SpeechVoice {
 public:
  // espeak-ng started and the stream opened on `sink` ("" the default
  // sink); null with `error` set when either fails.
  static std::unique_ptr<SpeechVoice> Create(const std::string& sink, std::string* error);

  // Speaks `gbk` to its end and until it has been played: false with
  // `error` set when espeak-ng or the stream refused. A stop request ends
  // the speech within a few tens of milliseconds (what waits to be played
  // is dropped); that is no failure.
  bool Speak(const std::string& gbk, std::stop_token stop, std::string* error);

  // The voice a text is spoken with.
  static const char* VoiceFor(const std::string& utf8);

 private:
  SpeechVoice() = default;
  struct Engine;  // the engine's callback
  friend struct Engine;

  std::string m_sink;
  int m_rateHz = 0;
  SpeechOutput m_output;
  // While a Speak runs (its engine lock held).
  std::stop_token m_stop;
  bool m_ended = false, m_failed = false;
};

}  // namespace speech
