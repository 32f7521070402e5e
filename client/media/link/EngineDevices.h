// The main window's devices over the client's audio engine: the sound
// server's microphones and speakers by the numbers Client.ini stores, the
// restart that takes the stored settings again, and the cameras' names.
// The local camera's reopening belongs to the video side, which gives it
// (without it the camera's state stays as it is).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/commands/FrameDevices.h"

class AudioEngine;
class CClientSettings;

class EngineDevices : public FrameDevices {
 public:
  EngineDevices(AudioEngine& engine, CClientSettings& settings) : m_engine(engine), m_settings(settings) {}

  // The devices' names in the server's order; the numbers stored from
  // these lists name these devices at the next restart, even when the
  // server's list has changed by then.
  std::vector<std::string> AudioInputs() override;
  std::vector<std::string> AudioOutputs() override;
  std::vector<std::string> Cameras() override;
  int CaptureWidth() override;
  // The stored devices, buffer, noise suppression, codec and quality given
  // to the engine, which stops (joining its playback) and starts again.
  bool RestartAudio() override;
  void StopMicrophone() override;
  void SetSpeakerTracking(bool on) override;
  std::vector<std::string> SteadySpeakers() override;
  bool ReopenLocalCamera() override { return m_reopenCamera ? m_reopenCamera() : m_cameraOk; }
  void SetCameraReopen(std::function<bool()> reopen) { m_reopenCamera = std::move(reopen); }
  void SetCameraOk(bool ok) { m_cameraOk = ok; }
  // The network camera in place of the local one, where the video side has one.
  bool HasNetworkCamera() const override { return m_hasNetworkCamera && m_hasNetworkCamera(); }
  void StopNetworkCameraCapture() override {
    if (m_stopNetworkCamera) m_stopNetworkCamera();
  }
  // The local recording, where the video side gives it.
  bool HasLocalRecording() const override { return bool(m_startRecording); }
  bool StartLocalRecordingTo(const std::string& path) override {
    return m_startRecording && m_startRecording(path);
  }
  void SetLocalRecording(std::function<bool(const std::string& path)> start) {
    m_startRecording = std::move(start);
  }
  void SetNetworkCamera(std::function<bool()> has, std::function<void()> stop) {
    m_hasNetworkCamera = std::move(has);
    m_stopNetworkCamera = std::move(stop);
  }

 private:
  AudioEngine& m_engine;
  CClientSettings& m_settings;
  std::vector<std::string> m_shownInputs, m_shownOutputs;  // the lists last handed out
  std::function<bool()> m_reopenCamera;
  std::function<bool()> m_hasNetworkCamera;
  std::function<void()> m_stopNetworkCamera;
  std::function<bool(const std::string&)> m_startRecording;
  bool m_cameraOk = false;
};
