// The main window's text-to-speech job: a text (code page 936) spoken by
// a worker thread through the speech layer's voice (espeak-ng into a
// playback stream on the default sink, whose monitor the computer-sound
// capture hears). Speak returns at once; the voice is made by the first
// speech and kept for the later ones. The text-to-speech dialog reads
// whether a speech still runs and purges a running one.
//
// Threads: the window thread sets the text, speaks, polls and purges; the
// worker makes the voice and speaks. Speak joins the previous worker
// (ended, or ending after a purge) before it starts the next one.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "speech/SpeechVoice.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"

class CTextToSpeech {
 public:
  static constexpr const char* kNoVoice = "CLSID_SpVoice error";
  static constexpr const char* kSpeakFailed = "speerk error";
  using Logger = std::function<void(const std::string& line)>;

  // `sink`: the sound server's sink to speak on ("" the default one).
  explicit CTextToSpeech(Logger log = {}, std::string sink = {});
  ~CTextToSpeech();
  CTextToSpeech(const CTextToSpeech&) = delete;
  CTextToSpeech& operator=(const CTextToSpeech&) = delete;

  void SetText(std::string gbk) { m_text = std::move(gbk); }
  const std::string& Text() const { return m_text; }
  // Sets the speaking flag and starts the worker for the current text.
  void Speak();
  // The flag the dialog clears when the speech is over.
  bool Speaking() const { return m_speaking; }
  void SetSpeaking(bool on) { m_speaking = on; }
  // The voice exists (the first speech made it).
  bool HasVoice() const { return m_hasVoice.load(); }
  // No speech runs: the last one was spoken to its end, purged or failed.
  bool IsDone() const { return !m_busy.load(); }
  // The running speech stops at once; returns without waiting.
  void Purge();
  // Ends any speech and joins the worker (the window's shut-down).
  void Stop() { m_worker.Stop(); }

 private:
  void speak(const std::string& text, std::stop_token stop);

  Logger m_log;
  std::string m_sink;
  std::string m_text;  // window thread
  bool m_speaking = false;
  std::atomic<bool> m_busy{false}, m_hasVoice{false};
  std::unique_ptr<speech::SpeechVoice> m_voice;  // the worker's; freed after it is joined
  sys::WorkerThread m_worker;
};
