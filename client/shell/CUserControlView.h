// The own-media pane: CUserControlView, whose client window is
// CUserControlDlg with six buttons (request to speak 1079, window layout
// 1070, video settings 1033, audio settings 1055, file sharing 1080, PTZ
// control 1073), the speaker row (icon 1085 mutes, slider 1084, level meter
// 1197) and the microphone row (icon 1086 switches the own microphone,
// slider 1082, level meter 1135).
//
// Sliders and icons follow the sound server: four VolumeControl objects
// (speaker volume and mute, microphone volume and switch) report every
// change made anywhere, and the dialog reads the control again on the
// window thread. A control that cannot be opened stays closed and leaves
// its slider where it is.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "client/media/ui/IOwnMediaPanel.h"
#include "client/shell/CPaneView.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace audio {
class VolumeControl;
}

class CUserControlDlg : public QWidget, public IOwnMediaPanel {
 public:
  static constexpr int kSliderMaximum = 0xFFFE, kSliderTick = 13106;
  static constexpr int kSpeakerMeterMinimum = 30, kSpeakerMeterMaximum = 32767;
  static constexpr int kMicrophoneMeterMinimum = 30, kMicrophoneMeterMaximum = 10922;

  struct Hooks {
    // A button of the six was pressed (its control id).
    std::function<void(int id)> button;
    // The microphone icon switched the own microphone on or off.
    std::function<void(bool on)> microphone;
    // The descriptions of the devices the mixer controls open on (the
    // first device for "").
    std::function<std::string()> speakerDevice, microphoneDevice;
  };

  explicit CUserControlDlg(Hooks hooks, QWidget* parent = nullptr);
  ~CUserControlDlg() override;

  QPushButton* Button(int id) const;
  QSlider* SpeakerSlider() const { return m_speakerSlider; }
  QSlider* MicrophoneSlider() const { return m_microphoneSlider; }
  QProgressBar* SpeakerMeter() const { return m_speakerMeter; }
  QProgressBar* MicrophoneMeter() const { return m_microphoneMeter; }
  bool SpeakerMuted() const { return m_speakerMuted; }
  bool MicrophoneOn() const { return m_microphoneOn; }
  // Which image an icon shows: 192 speaker, 193 speaker struck through, 194
  // microphone, 195 microphone struck through.
  int SpeakerIcon() const { return m_speakerIcon; }
  int MicrophoneIcon() const { return m_microphoneIcon; }

  // The icons' clicks.
  void OnSpeakerIcon();
  void OnMicrophoneIcon();
  // The microphone was switched off elsewhere (its right withdrawn).
  void ResetMicrophoneButton(bool forbidden);
  // The level messages: the speaker's while not muted, the microphone's
  // while the own audio device is available.
  void SetSpeakerLevel(int level);
  void SetMicrophoneLevel(int level, bool audioDeviceOk);
  // The speaking code's caption of 1079.
  void SetSpeaking(bool speaking);

  // IOwnMediaPanel.
  int MicrophoneSliderPos() override;
  int SpeakerSliderPos() override;
  void SetMicrophoneSliderPos(int pos) override;
  void SetSpeakerSliderPos(int pos) override;
  void ApplyMicrophoneVolume(int pos) override;
  void ApplySpeakerVolume(int pos) override;
  int MicrophoneLevel() override;
  int SpeakerLevel() override;
  // Closes the four controls and opens them again on the devices chosen
  // now; sliders and icons read again (the microphone keeps its switch).
  void OpenMixerControls() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Control { SpeakerVolume, SpeakerMute, MicrophoneVolume, MicrophoneSwitch };
  void onControlChange(Control which);
  void readVolume(audio::VolumeControl& control, QSlider* slider, bool needSignal);
  void writeVolume(audio::VolumeControl& control, int pos);
  void showSpeakerIcon(bool muted);
  void showMicrophoneIcon(bool on);
  void closeMixer();

  Hooks m_hooks;
  QLabel *m_speakerIconLabel, *m_microphoneIconLabel;
  QSlider *m_speakerSlider, *m_microphoneSlider;
  QProgressBar *m_speakerMeter, *m_microphoneMeter;
  std::unique_ptr<audio::VolumeControl> m_speakerVolume, m_speakerMute, m_microphoneVolume,
      m_microphoneSwitch;
  bool m_microphoneOn = true;
  bool m_speakerMuted = false;
  int m_speakerIcon = 192, m_microphoneIcon = 194;
};

class CUserControlView : public CPaneView {
 public:
  explicit CUserControlView(CUserControlDlg::Hooks hooks, QWidget* parent = nullptr);
  CUserControlDlg* Dialog() const { return m_dialog; }

 private:
  CUserControlDlg* m_dialog;
};
