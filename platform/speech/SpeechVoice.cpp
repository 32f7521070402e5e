#include "speech/SpeechVoice.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <mutex>

#include "kernel/CZqKernel_String.h"
#include "sys/Mutex.h"

namespace speech {

namespace {

// The engine is process-wide: started once, its speeches one at a time.
sys::Mutex g_engineLock;
std::once_flag g_started;
int g_rateHz = -1;  // the engine's sample rate once started (under the once flag), else -1
// The voice in espeak_Synth (set and cleared under g_engineLock), which its
// callback reads on the same thread.
std::atomic<SpeechVoice*> g_speaking{nullptr};

constexpr int kBufferMs = 50;
// Do not end the process when the engine's data is missing.
constexpr int kNoExitWithoutData = 0x8000;

bool HasChinese(const std::string& utf8) {
  const std::u16string wide = CZqKernel_String::UTF82Unicode(utf8);
  for (char16_t c : wide)
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF))
      return true;
  return false;
}

}  // namespace

struct SpeechVoice::Engine {
  static int Synthesised(short* wav, int samples, espeak_EVENT* events);
};

const char* SpeechVoice::VoiceFor(const std::string& utf8) {
  return HasChinese(utf8) ? "cmn-latn-pinyin" : "en";
}

std::unique_ptr<SpeechVoice> SpeechVoice::Create(const std::string& sink, std::string* error) {
  std::call_once(g_started, [] {
    sys::MutexLock lock(g_engineLock);
    g_rateHz = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBufferMs, nullptr, kNoExitWithoutData);
    if (g_rateHz > 0) espeak_SetSynthCallback(&Engine::Synthesised);
  });
  if (g_rateHz <= 0) {
    *error = "espeak-ng does not start";
    return nullptr;
  }
  std::unique_ptr<SpeechVoice> voice(new SpeechVoice);
  voice->m_sink = sink;
  voice->m_rateHz = g_rateHz;
  if (!voice->m_output.Start(sink, g_rateHz)) {
    *error = voice->m_output.Error();
    return nullptr;
  }
  return voice;
}

bool SpeechVoice::Speak(const std::string& gbk, std::stop_token stop, std::string* error) {
  const std::string text = CZqKernel_String::Ansi2UTF8Lossy(gbk);
  if (text.empty() || stop.stop_requested()) return true;
  sys::MutexLock lock(g_engineLock);
  // A stream the server ended (it was restarted) is opened again.
  if (!m_output.Running() && !m_output.Start(m_sink, m_rateHz)) {
    *error = m_output.Error();
    return false;
  }
  m_stop = stop;
  m_ended = m_failed = false;
  g_speaking = this;
  espeak_SetVoiceByName(VoiceFor(text));
  espeak_SetParameter(espeakVOLUME, 100, 0);
  const espeak_ERROR result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                           espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
  bool ok = result == EE_OK && !m_failed;
  if (stop.stop_requested()) {
    // The synthesis was cut short: the engine forgets it, the stream
    // drops what waits.
    espeak_Cancel();
    m_output.Flush();
    ok = true;
  } else if (ok) {
    ok = m_ended && m_output.Drain(stop);
    if (stop.stop_requested()) {
      m_output.Flush();
      ok = true;
    }
  }
  if (!ok)
    *error = result != EE_OK ? "espeak-ng refused the text" : "the speech stream failed: " + m_output.Error();
  g_speaking = nullptr;
  m_stop = {};
  return ok;
}

// On the thread in espeak_Synth, which holds the engine's lock.
int SpeechVoice::Engine::Synthesised(short* wav, int samples, espeak_EVENT* events) {
  SpeechVoice* self = g_speaking;
  if (!self) return 1;
  // The end of the message: its event, or (as the synchronous engine
  // says it) the call without samples.
  if (!wav) self->m_ended = true;
  for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e)
    if (e->type == espeakEVENT_MSG_TERMINATED) self->m_ended = true;
  if (self->m_stop.stop_requested()) return 1;  // ends the synthesis
  if (wav && samples > 0 && !self->m_output.Write(wav, static_cast<size_t>(samples), self->m_stop)) {
    if (!self->m_stop.stop_requested()) self->m_failed = true;
    return 1;
  }
  return 0;
}

}  // namespace speech
