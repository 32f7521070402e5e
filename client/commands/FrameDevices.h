// The main window's devices as its commands use them: the audio devices,
// the local camera and a network camera, the screen capture and the local
// recording. The media parts give the implementation; the window decides
// what to tell the user and the room.
#pragma once

#include <string>
#include <vector>

class FrameDevices {
 public:
  virtual ~FrameDevices() = default;

  virtual std::vector<std::string> AudioInputs() = 0;
  virtual std::vector<std::string> AudioOutputs() = 0;
  virtual std::vector<std::string> Cameras() = 0;
  virtual int CaptureWidth() = 0;

  // The audio devices stopped (their threads joined) and started again with
  // the stored settings; true when both directions opened. Failures are
  // posted as system messages by the devices.
  virtual bool RestartAudio() = 0;
  // The microphone stopped (the playback goes on) while its right is
  // withdrawn.
  virtual void StopMicrophone() {}
  // A network camera replaces the local one.
  virtual bool HasNetworkCamera() const { return false; }
  virtual void StopNetworkCameraCapture() {}
  // The local camera closed and opened again with the stored settings, the
  // video sending restarted; true when the camera opened.
  virtual bool ReopenLocalCamera() = 0;
  // The camera's own settings pages, where the camera part offers them.
  virtual bool HasCameraProperties() const { return false; }
  virtual void ShowCameraProperties() {}
  // The screen capture made again for a new screen size.
  virtual void ResetScreenCapture() {}
  // The local recording of the own camera and microphone; false when it
  // did not start; offered where the recording part is built.
  virtual bool HasLocalRecording() const { return false; }
  virtual bool StartLocalRecording() { return false; }
  // The same into the file at `path` (the automatic folder's or the one the
  // user chose).
  virtual bool StartLocalRecordingTo(const std::string& /*path*/) { return StartLocalRecording(); }
  // Voice activation: the audio's speaker tracking on or off, and the
  // members it hears speak steadily (user numbers as decimal texts,
  // loudest first).
  virtual void SetSpeakerTracking(bool /*on*/) {}
  virtual std::vector<std::string> SteadySpeakers() { return {}; }
};
