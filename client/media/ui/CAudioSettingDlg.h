// The audio settings dialog ("音频设置"): devices, the receive buffers'
// size, noise suppression, echo cancellation and gain control, the input
// mode (microphone, computer sound, both), the microphone and speaker
// tests and the two volumes. The input mode, the devices and the volumes
// take effect at once, the rest on OK. Both tests run on the dialog's
// thread's timer or a paced worker that only posts back to it, and the
// microphone test's end restores the input mode on the dialog's thread.
#pragma once

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <functional>
#include <string>

#include "sys/WorkerThread.h"

class AudioEngine;
class CClientSettings;
class IOwnMediaPanel;
class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QSlider;
namespace ui {
class MessageWindow;
}

class CAudioSettingDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMicTestPeriods = 100;  // of 60 ms: about 6 s

  CAudioSettingDlg(AudioEngine& engine, CClientSettings& settings, ui::MessageWindow* window,
                   IOwnMediaPanel* panel = nullptr, QWidget* parent = nullptr);
  ~CAudioSettingDlg() override;

  // Tests replace these: the refusals' boxes, the question of the
  // microphone test in input mode 1, and the restart of the devices.
  std::function<void(const QString& text)> m_notice;
  std::function<bool(const QString& text)> m_ask;
  std::function<void()> m_restartDevices;
  // Where "sound_test.wav" is read (beside the program unless set).
  QString m_soundTestPath;
  int m_micTestPeriods = kMicTestPeriods;

  QComboBox* m_inputDevices;     // 1094
  QComboBox* m_outputDevices;    // 1036
  QComboBox* m_bufferSize;       // 1152
  QCheckBox* m_ns;               // 1098
  QCheckBox* m_aec;              // 1099
  QCheckBox* m_agc;              // 1263
  QComboBox* m_inputMode;        // 1153
  QPushButton* m_micTest;        // 1245
  QPushButton* m_speakerTest;    // 1246
  QProgressBar* m_micLevel;      // 1247
  QProgressBar* m_speakerLevel;  // 1251
  QSlider* m_micVolume;          // 1249
  QSlider* m_speakerVolume;      // 1248
  QComboBox* m_codec;            // 1097, hidden
  QComboBox* m_quality;          // 1021, hidden
  QCheckBox* m_vad;              // 1101, hidden
  QCheckBox* m_lowBandwidth;     // 1253, hidden

  bool MicTestRunning() const { return m_micTimer.isActive(); }
  bool SpeakerTestRunning() const { return m_speakerRunning; }

 public slots:
  void accept() override;
  void reject() override;
  void OnMicTest();
  void OnSpeakerTest();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void onInitDialog();
  void onDeviceChosen(bool input);
  void onInputMode(int mode);
  void micTestTick();
  void micTestEnd();
  void speakerTestEnd();
  bool refusedWhileTesting(const char* micText, const char* speakerText);
  void systemMessage(const std::string& text);
  void stopSpeakerTest();

  AudioEngine& m_engine;
  CClientSettings& m_settings;
  ui::MessageWindow* m_window;
  IOwnMediaPanel* m_panel;
  int m_savedMode = 0;
  QTimer m_micTimer;
  int m_micTicks = 0;
  sys::WorkerThread m_speakerThread;
  bool m_speakerRunning = false;
};
