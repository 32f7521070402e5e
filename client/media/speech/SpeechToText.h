// Real-time speech to text in the meeting: the cloud recogniser's client
// (CAsrClient over libASR.so) and the local recogniser's binding
// (CSpeechRecognizerWrapper), the local-recognizer flag that says which of
// them the speech and the subtitle go to, the transcript RealtimeText.txt
// in the program folder, and the starts and stops the two speech-to-text
// dialogs make. The audio engine hands it the speech (it is the engine's
// one ISpeechRecognition) and the camera's overlay asks it for the
// subtitle; recognised text comes back to the main window as 1279.
//
// Threads: Start, Stop, WriteTranscript and the effects are the window
// thread's; PushAudio runs on the audio threads, DrawSubtitle on the video
// send thread; the library posts its text from the client's worker.
#pragma once

#include <atomic>
#include <string>

#include "client/media/audio/COpusAudio.h"
#include "client/media/speech/CAsrClient.h"
#include "client/media/speech/CSpeechRecognizerWrapper.h"
#include "client/media/video/SubtitlePainter.h"
#include "common/util/CLogFile.h"
#include "speech/Asr.h"

class CClientSettings;
namespace ui {
class MessageWindow;
}

class SpeechToText final : public ISpeechRecognition, public SubtitlePainter {
 public:
  static constexpr const char* kTranscriptFile = "RealtimeText.txt";
  static constexpr const char* kTranscriptStart = "开始实时语音识别";
  static constexpr const char* kStopped = "关闭实时语音识别";
  static constexpr const char* kStartFailed = "实时语音识别无法启动：";

  // What recognition asks of the main window.
  class Effects {
   public:
    virtual ~Effects() = default;
    // Window thread: the banner of the own video on, at the top (the
    // subtitle needs it shown).
    virtual void ShowBanner() = 0;
    // Window thread: the speech reaches recognition from `source` (1 the
    // own microphone, 0 the played mix with the own voice).
    virtual void SetSpeechSource(int source) = 0;
    // Any thread: the current subtitle (the last recognised text), UTF-8.
    virtual std::string SubtitleText() = 0;
  };

  struct Credentials {
    std::string appid, secretId, secretKey;
  };

  // `programDir`: where the local model is looked for; `window` (may be
  // null) gets the recognised text and the stop notice.
  SpeechToText(ui::MessageWindow* window, CClientSettings& settings, Effects& effects, CLogFile& log,
               const std::string& programDir);
  ~SpeechToText() override;
  SpeechToText(const SpeechToText&) = delete;
  SpeechToText& operator=(const SpeechToText&) = delete;

  // "ASRModel/model.md" in `programDir`.
  static bool HasAsrModel(const std::string& programDir);
  bool HasModel() const { return m_hasModel; }
  bool LocalRecognizer() const { return m_localRecognizer.load(); }

  // A start of a dialog: recognition with the credentials (null: the local
  // dialog's, none), speech from `source`, the subtitle in the own video
  // when `subtitles`. On success the transcript gets its new entry, the
  // credentials are saved, the banner comes on and the local-recognizer
  // flag is cleared. False with `why` (the user's text) otherwise, and
  // nothing changed but the saved credentials.
  bool Start(const Credentials* credentials, int source, bool subtitles, std::string* why);
  // The stop of a dialog: subtitle off, recognition stopped, and the main
  // window told "关闭实时语音识别" (1280).
  void Stop();
  // The main window's shut-down: recognition stopped, nothing told.
  void Shutdown();
  bool Running() const { return m_asr.Running(); }

  // The main window's 1279: one recognised text appended to the transcript.
  void WriteTranscript(const std::string& text);
  std::string TranscriptPath() const;

  CAsrClient& Asr() { return m_asr; }
  CSpeechRecognizerWrapper& Local() { return m_local; }

  // ISpeechRecognition: to the local binding while the flag is set, else
  // to the cloud client.
  bool PushAudio(const int16_t* pcm, int samples) override;
  // SubtitlePainter: the painter of the recogniser the flag names.
  void DrawSubtitle(const render::ImageView& picture, render::TextPainter& painter) override;

 private:
  static void postText(void* self, const char* gbk);

  ui::MessageWindow* m_window;
  CClientSettings& m_settings;
  Effects& m_effects;
  CLogFile& m_log;
  const bool m_hasModel;
  std::atomic<bool> m_localRecognizer;
  CLogFile m_transcript;
  AsrSink m_sink{this, &SpeechToText::postText};
  CSpeechRecognizerWrapper m_local;
  CAsrClient m_asr;  // its worker, which posts through m_sink, goes first
};
