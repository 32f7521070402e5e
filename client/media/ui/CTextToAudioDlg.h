// The text-to-speech dialog "实时文字转音频" (template 342): the typed text
// is spoken by the main window's CTextToSpeech into the computer's sound,
// which the meeting hears through the computer-sound capture. A speech
// started with the microphone only as input switches the input to the
// computer's sound and, once timer 1 (every second) finds the speech over,
// back to the mode it found ("文字转音频结束"); "停止" purges the speech,
// and the next tick finishes it. Kept by the main window; closing hides it
// and a running speech goes on. The window thread's.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>

class AudioEngine;
class CClientSettings;
class CTextToSpeech;
class QPlainTextEdit;
class QPushButton;
namespace ui {
class Prompter;
}

class CTextToAudioDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 1000;
  static constexpr const char* kConvertText = "转换语音";
  static constexpr const char* kStopText = "停止";
  static constexpr const char* kEmpty = "文字不能填空";
  static constexpr const char* kFinished = "文字转音频结束";
  static constexpr const char* kFailed = "文字转音频失败，请检查音频输出设备";

  using SystemMessage = std::function<void(const std::string& text)>;

  // Writes IsTextToAudio = 1 when it reads 0 (nothing else needs doing on
  // a first opening here).
  CTextToAudioDlg(CTextToSpeech& job, AudioEngine& engine, CClientSettings& settings, ui::Prompter& prompter,
                  SystemMessage systemMessage, QWidget* parent = nullptr);

  QPlainTextEdit* m_text;  // 1254
  QPushButton* m_convert;  // 1000
  QPushButton* m_close;    // 1078

  bool TimerRunning() const { return m_timer.isActive(); }

 public slots:
  void OnConvert();

 private:
  void onTimer();
  void finish(const char* box);
  void restoreMode();

  CTextToSpeech& m_job;
  AudioEngine& m_engine;
  CClientSettings& m_settings;
  ui::Prompter& m_prompter;
  SystemMessage m_systemMessage;
  int m_savedMode = 0;
  QTimer m_timer;  // timer 1
};
