#include "client/media/speech/CTextToSpeech.h"

CTextToSpeech::CTextToSpeech(Logger log, std::string sink) : m_log(std::move(log)), m_sink(std::move(sink)) {}

CTextToSpeech::~CTextToSpeech() { m_worker.Stop(); }

void CTextToSpeech::Speak() {
  m_speaking = true;
  m_worker.Stop();
  m_busy = true;
  m_worker.Start([this, text = m_text](sys::WorkerThread& self) {
    speak(text, self.Token());
    m_busy = false;
  });
}

void CTextToSpeech::Purge() { m_worker.RequestStop(); }

void CTextToSpeech::speak(const std::string& text, std::stop_token stop) {
  std::string error;
  if (!m_voice) {
    m_voice = speech::SpeechVoice::Create(m_sink, &error);
    if (!m_voice) {
      if (m_log) m_log(std::string(kNoVoice) + ": " + error);
      return;
    }
    m_hasVoice = true;
  }
  if (!m_voice->Speak(text, stop, &error) && m_log) m_log(std::string(kSpeakFailed) + ": " + error);
}
