// What the two speech-to-text dialogs ("实时语音转文字", kept by the main
// window and hidden when closed) share: the speech choice 1249, the
// subtitle box 1098, the start and stop button 1 and the transcript's
// button 1000. A start goes through SpeechToText; the button turns to
// "关闭实时语音识别" and the dialog closes only when recognition runs, and
// says why when it does not. The window thread's.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "client/media/speech/SpeechToText.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;
namespace ui {
class Prompter;
}

class AsrDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kCaption = "实时语音转文字";
  static constexpr const char* kStartText = "开始实时语音识别";
  static constexpr const char* kStopText = "关闭实时语音识别";

  // Opens the transcript in the desktop's program for it; tests replace it.
  std::function<void(const std::string& path)> m_openFile;

  QComboBox* m_source;            // 1249
  QCheckBox* m_subtitles;         // 1098
  QPushButton* m_start;           // 1
  QPushButton* m_openTranscript;  // 1000

  bool RecognitionRunning() const { return m_running; }

 public slots:
  void OnStartStop();
  void OnOpenTranscript();

 protected:
  AsrDialog(SpeechToText& speech, ui::Prompter& prompter, QWidget* parent);
  // The credentials of a start (nullopt: none); false when the start must
  // not go on (the dialog has said why).
  virtual bool takeCredentials(std::optional<SpeechToText::Credentials>& out) = 0;
  // The shared controls from `row` of the dialog's grid on.
  void addSharedControls(QGridLayout* grid, int row);
  // Opened while recognition runs the dialog is there to stop it: the
  // button has the keys; else the first control of a start.
  void showEvent(QShowEvent* event) override;
  virtual QWidget* firstControl() const;

  SpeechToText& m_speech;
  ui::Prompter& m_prompter;

 private:
  bool m_running = false;
};
