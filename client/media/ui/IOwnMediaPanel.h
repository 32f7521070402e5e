// The own-media panel of the main window as the audio settings use it: its
// microphone and speaker sliders and level bars, the volumes they apply,
// and its mixer controls. The panel implements it; without one the dialog
// leaves volumes alone.
#pragma once

class IOwnMediaPanel {
 public:
  virtual ~IOwnMediaPanel() = default;
  virtual int MicrophoneSliderPos() = 0;
  virtual int SpeakerSliderPos() = 0;
  virtual void SetMicrophoneSliderPos(int pos) = 0;
  virtual void SetSpeakerSliderPos(int pos) = 0;
  virtual void ApplyMicrophoneVolume(int pos) = 0;
  virtual void ApplySpeakerVolume(int pos) = 0;
  virtual int MicrophoneLevel() = 0;
  virtual int SpeakerLevel() = 0;
  virtual void OpenMixerControls() = 0;
};
