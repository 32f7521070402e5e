#include "client/media/speech/SpeechToText.h"

#include <filesystem>

#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "kernel/CZqKernel_String.h"
#include "ui/MessageWindow.h"

SpeechToText::SpeechToText(ui::MessageWindow* window, CClientSettings& settings, Effects& effects,
                           CLogFile& log, const std::string& programDir)
    : m_window(window),
      m_settings(settings),
      m_effects(effects),
      m_log(log),
      m_hasModel(HasAsrModel(programDir)),
      m_localRecognizer(m_hasModel),
      m_asr([&log](const std::string& line) { log.Write("%s", line); }) {
  m_transcript.SetEcho(false);
  m_transcript.SetFileName(kTranscriptFile);
  const auto text = [this] { return m_effects.SubtitleText(); };
  m_asr.SetSubtitleText(text);
  m_local.SetSubtitleText(text);
}

SpeechToText::~SpeechToText() { Shutdown(); }

bool SpeechToText::HasAsrModel(const std::string& programDir) {
  std::error_code e;
  return !programDir.empty() &&
         std::filesystem::is_regular_file(std::filesystem::path(programDir) / "ASRModel" / "model.md", e);
}

bool SpeechToText::Start(const Credentials* credentials, int source, bool subtitles, std::string* why) {
  const bool started = credentials
                           ? m_asr.Start(&m_sink, credentials->appid.c_str(), credentials->secretId.c_str(),
                                         credentials->secretKey.c_str())
                           : m_asr.Start(&m_sink, nullptr, nullptr, nullptr);
  if (credentials) {
    m_settings.SetAppId(credentials->appid);
    m_settings.SetSecretId(credentials->secretId);
    m_settings.SetSecretKey(credentials->secretKey);
  }
  if (!started) {
    m_log.Write("%s%s", kStartFailed, m_asr.Error());
    if (why) *why = kStartFailed + m_asr.Error();
    return false;
  }
  // The entry begins once recognition runs (its text comes through the
  // window, after this returns).
  m_transcript.WriteText("\r\n");
  m_transcript.Write(kTranscriptStart);
  m_effects.SetSpeechSource(source);
  m_asr.SetSubtitle(subtitles);
  m_effects.ShowBanner();
  m_localRecognizer = false;
  return true;
}

void SpeechToText::Stop() {
  m_asr.SetSubtitle(false);
  m_asr.Stop();
  if (m_window) m_window->Send(wm::kAsrSubtitle, 0, 0, std::string(kStopped));
}

void SpeechToText::Shutdown() {
  m_asr.SetSubtitle(false);
  m_asr.Stop();
}

void SpeechToText::WriteTranscript(const std::string& text) {
  if (text.empty()) return;
  // Each text on a line of its own.
  m_transcript.WriteText(text + "\r\n");
}

std::string SpeechToText::TranscriptPath() const { return m_transcript.GetPath(); }

bool SpeechToText::PushAudio(const int16_t* pcm, int samples) {
  return m_localRecognizer ? m_local.PushAudio(pcm, samples) : m_asr.PushAudio(pcm, samples);
}

void SpeechToText::DrawSubtitle(const render::ImageView& picture, render::TextPainter& painter) {
  if (m_localRecognizer)
    m_local.DrawSubtitle(picture, painter);
  else
    m_asr.DrawSubtitle(picture, painter);
}

void SpeechToText::postText(void* self, const char* gbk) {
  auto* speech = static_cast<SpeechToText*>(self);
  if (!gbk || !*gbk || !speech->m_window) return;
  speech->m_window->Post(wm::kAsrText, 0, 0, CZqKernel_String::Ansi2UTF8Lossy(gbk));
}
