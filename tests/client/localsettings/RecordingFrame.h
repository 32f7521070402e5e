// A main window for the local settings dialogs that records what they ask
// of it, and settings over a Client.ini of the test's own.
#pragma once

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/localsettings/LocalSettingsFrame.h"
#include "client/settings/CClientSettings.h"
#include "common/util/CIniFile.h"
#include "support/BuildPath.h"
#include "support/TestSupport.h"

struct RecordingFrame : LocalSettingsFrame {
  // The calls in order, by name ("esc on", "send", "mode 1" ...).
  std::vector<std::string> calls;
  bool escOff = false, captureOff = false;
  bool chairman = true;
  int room = 3;
  meetingparameters::RoomState parameters;
  bool connected = true;
  std::vector<std::vector<uint8_t>> sent;
  std::vector<std::string> texts, systemMessages;
  std::vector<std::pair<int, int>> syncs;
  meetingparameters::Applied stored;
  Forbidden forbidden;
  bool sharing = false;
  bool sharedContent = true;
  videosettings::FrameVideo video;
  std::vector<std::string> cameras{"USB 摄像头", "集成摄像头"};
  int rebuilds = 0;

  bool EscHotKeyOff() const override { return escOff; }
  bool CaptureHotKeyOff() const override { return captureOff; }
  void SetEscHotKey(bool on) override {
    escOff = !on;
    calls.push_back(on ? "esc on" : "esc off");
  }
  void SetCaptureHotKey(bool on) override {
    captureOff = !on;
    calls.push_back(on ? "capture on" : "capture off");
  }
  bool IsChairman() const override { return chairman; }
  int Room() const override { return room; }
  meetingparameters::RoomState Parameters() const override { return parameters; }
  bool SendControlRecord(std::span<const uint8_t> record) override {
    calls.push_back("send");
    if (!connected) return false;
    sent.emplace_back(record.begin(), record.end());
    return true;
  }
  void SetConferenceMode(int mode) override {
    parameters.conferenceMode = mode;
    calls.push_back("mode " + std::to_string(mode));
  }
  void AppendText(const std::string& text) override { texts.push_back(text); }
  void ShowConferenceModeText() override { calls.push_back("mode text"); }
  void StoreParameters(const meetingparameters::Applied& v) override {
    stored = v;
    calls.push_back("store");
  }
  Forbidden Permissions() const override { return forbidden; }
  void SetMicrophoneForbidden(bool f) override {
    forbidden.microphone = f;
    calls.push_back(f ? "microphone forbidden" : "microphone allowed");
  }
  void RestartAudioDevices() override { calls.push_back("restart audio"); }
  void OpenMixerControls() override { calls.push_back("mixer"); }
  void StopOwnAudioDevice() override { calls.push_back("audio device off"); }
  void ResetMicrophoneButton() override { calls.push_back("microphone button"); }
  void SetCameraForbidden(bool f) override {
    forbidden.camera = f;
    calls.push_back(f ? "camera forbidden" : "camera allowed");
  }
  void StopNetworkCamera() override {
    ++rebuilds;
    calls.push_back("rebuild capture");
  }
  void StopOwnVideoDevice() override { calls.push_back("video device off"); }
  void SetScreenSharingForbidden(bool f) override {
    forbidden.screenSharing = f;
    calls.push_back(f ? "screen forbidden" : "screen allowed");
  }
  bool SharingScreenNow() const override { return sharing; }
  void SetDocumentsForbidden(bool f) override {
    forbidden.documents = f;
    calls.push_back(f ? "documents forbidden" : "documents allowed");
  }
  void SetSharedContentEnabled(bool on) override {
    sharedContent = on;
    calls.push_back(on ? "content on" : "content off");
  }
  void SendOwnMediaSync(int kind, int value) override { syncs.emplace_back(kind, value); }
  void PostSystemMessage(const std::string& text) override { systemMessages.push_back(text); }
  videosettings::FrameVideo Video() const override { return video; }
  void StoreVideo(const videosettings::FrameVideo& v) override { video = v; }
  std::vector<std::string> Cameras() override { return cameras; }
  int CameraCount() override { return static_cast<int>(cameras.size()); }
};

// Client.ini in a folder of the test's own, read back key by key.
struct TestSettings {
  testsupport::TempDir dir;
  std::string ini = (dir / "Client.ini").string();
  std::unique_ptr<CClientSettings> settings;

  void Set(const std::string& key, const std::string& value) {
    CIniFile(ini).WriteString("Client", key, value, true);
  }
  std::string Key(const std::string& key) const { return CIniFile(ini).ReadString("Client", key); }
  CClientSettings& Load() {
    settings = std::make_unique<CClientSettings>(
        ini, std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false));
    settings->LoadFromIni();
    return *settings;
  }
};

// Runs Qt's events until `done` or the deadline.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The widget's picture as ARTIFACT_DIR/`name`.png.
inline bool SaveGrab(QWidget& w, const std::string& name) {
  std::filesystem::create_directories(ARTIFACT_DIR);
  QApplication::processEvents();
  return w.grab().save(QString::fromStdString(std::string(ARTIFACT_DIR) + "/" + name + ".png"));
}
