// Real-time speech to text and text to speech in the main window: the
// recognition session with its transcript and the text-to-speech job, the
// makers of their dialogs (33135 opens the local recogniser's when the
// program folder holds its model, else the service's; 33137 the
// text-to-speech dialog), the speech the audio engine hands over, the
// subtitle the camera's overlay paints, and their stop at shut-down.
#include "client/media/speech/CTextToSpeech.h"
#include "client/media/speech/SpeechToText.h"
#include "client/media/ui/CASRLocalDlg.h"
#include "client/media/ui/CASRSettingDlg.h"
#include "client/media/ui/CTextToAudioDlg.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/ProgramMedia.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"

class CVideoConferenceMainFrame::SpeechPart final : public SpeechToText::Effects {
 public:
  explicit SpeechPart(CVideoConferenceMainFrame& owner)
      : frame(owner),
        speech(&owner.m_window, owner.m_settings, *this, owner.m_log, ProgramFolder::ExecutableDirectory()),
        tts([&owner](const std::string& line) { owner.m_log.Write("%s", line); }) {}

  // --- SpeechToText::Effects
  void ShowBanner() override {
    // The subtitle is painted only while the banner is shown; the banner
    // goes to the top, clear of the subtitle at the bottom.
    BannerSnapshot& banner = frame.m_programMedia->Banner();
    BannerSettings settings = *banner.Current();
    settings.shown = true;
    settings.atBottom = false;
    banner.Publish(std::move(settings));
  }
  void SetSpeechSource(int source) override {
    if (AudioEngine* audio = frame.m_programMedia->Audio()) audio->SetSpeechRecognition(&speech, source);
  }
  std::string SubtitleText() override { return frame.CurrentSpeechText(); }

  // After the media's threads have ended.
  void Shutdown() {
    speech.Shutdown();
    tts.Stop();
    if (AudioEngine* audio = frame.m_programMedia->Audio()) audio->SetSpeechRecognition(nullptr, 1);
    frame.m_programMedia->SetSubtitlePainter(nullptr);
  }

  CVideoConferenceMainFrame& frame;
  SpeechToText speech;
  CTextToSpeech tts;
};

void CVideoConferenceMainFrame::SpeechPartDeleter::operator()(SpeechPart* part) const { delete part; }

void CVideoConferenceMainFrame::registerSpeech() {
  m_speech.reset(new SpeechPart(*this));
  SpeechPart& part = *m_speech;
  // The speech source is the own microphone until a dialog chooses.
  part.SetSpeechSource(1);
  m_programMedia->SetSubtitlePainter(&part.speech);
  SetTranscriptWriter([&part](const std::string& text) { part.speech.WriteTranscript(text); });
  AddStopStep([&part] { part.Shutdown(); });
  m_dialogs->SetMaker(FrameDialog::SpeechToText, [this, &part](QWidget* owner) -> QWidget* {
    if (part.speech.HasModel()) return new CASRLocalDlg(part.speech, m_prompter, owner);
    return new CASRSettingDlg(part.speech, m_settings, m_prompter, owner);
  });
  m_dialogs->SetMaker(FrameDialog::TextToSpeech, [this, &part](QWidget* owner) -> QWidget* {
    AudioEngine* audio = m_programMedia->Audio();
    if (!audio) return nullptr;
    return new CTextToAudioDlg(
        part.tts, *audio, m_settings, m_prompter,
        [this](const std::string& text) { PostSystemMessage(text); }, owner);
  });
}

bool CVideoConferenceMainFrame::SpeechToTextRunning() const { return m_speech && m_speech->speech.Running(); }
