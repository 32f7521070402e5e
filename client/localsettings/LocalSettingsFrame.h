// What the local settings dialogs (hot keys, meeting parameters, local
// permissions, video settings) read and change of the main window. The
// main window implements it (MainFrame_LocalSettings.cpp); tests give a
// recording one. Every call runs on the window thread and returns at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "client/localsettings/MeetingParameterRules.h"
#include "client/localsettings/VideoSettingRules.h"

class LocalSettingsFrame {
 public:
  virtual ~LocalSettingsFrame() = default;

  // --- Hot keys: ESC (8888) leaves full screen, CTRL+ALT+W (9999) grabs
  // the screen. On: registered; off: unregistered. The frame keeps the off
  // state; the dialog writes Client.ini.
  virtual bool EscHotKeyOff() const = 0;
  virtual bool CaptureHotKeyOff() const = 0;
  virtual void SetEscHotKey(bool on) = 0;
  virtual void SetCaptureHotKey(bool on) = 0;

  // --- Meeting parameters.
  virtual bool IsChairman() const = 0;
  virtual int Room() const = 0;
  virtual meetingparameters::RoomState Parameters() const = 0;
  // The record on the control connection, queued before it returns; false
  // when there is no control connection (nothing sent).
  virtual bool SendControlRecord(std::span<const uint8_t> record) = 0;
  virtual void SetConferenceMode(int mode) = 0;
  // A line appended to the text pane (its sound as the room allows).
  virtual void AppendText(const std::string& text) = 0;
  virtual void ShowConferenceModeText() = 0;
  virtual void StoreParameters(const meetingparameters::Applied& values) = 0;

  // --- Local permissions. The forbidden flags, each on its own.
  struct Forbidden {
    bool microphone = false, camera = false, screenSharing = false, documents = false;
  };
  virtual Forbidden Permissions() const = 0;
  // The microphone: the flag, the audio devices stopped and opened again,
  // the own-media panel's mixer controls reopened on them.
  virtual void SetMicrophoneForbidden(bool forbidden) = 0;
  virtual void RestartAudioDevices() = 0;
  virtual void OpenMixerControls() = 0;
  // Forbidden: the own audio device counts as unavailable, the playback
  // restarts without the microphone and the room hears of the device; the
  // own-media panel's microphone button shows it off.
  virtual void StopOwnAudioDevice() = 0;
  virtual void ResetMicrophoneButton() = 0;
  // The camera: the flag; the capture made again with the settings now
  // (also when the camera opens again), or closed with the device counted
  // unavailable and the room told.
  virtual void SetCameraForbidden(bool forbidden) = 0;
  virtual void StopNetworkCamera() = 0;
  virtual void StopOwnVideoDevice() = 0;
  // Screen sharing: the forbidden and the disabled flag together.
  virtual void SetScreenSharingForbidden(bool forbidden) = 0;
  virtual bool SharingScreenNow() const = 0;
  // Documents: the flag, and whether the own shared content goes out.
  virtual void SetDocumentsForbidden(bool forbidden) = 0;
  virtual void SetSharedContentEnabled(bool on) = 0;
  // ChairmanVideoSync (6) for the own user name: kind 3 documents, 4 screen.
  virtual void SendOwnMediaSync(int kind, int value) = 0;
  virtual void PostSystemMessage(const std::string& text) = 0;

  // --- Video settings.
  virtual videosettings::FrameVideo Video() const = 0;
  virtual void StoreVideo(const videosettings::FrameVideo& video) = 0;
  // The capture devices by name in the enumeration's order, and how many.
  virtual std::vector<std::string> Cameras() = 0;
  virtual int CameraCount() = 0;
};
