// Both sides of the remote settings over the meeting's control connection.
// The member answers a request with its settings and device names and
// applies a choice (range-checked, see RemoteSettings.h), then restarts the
// medium; the chairman asks, reads the answer and sends its choice. The
// DIZ relays requests and applies only from the room's chairman.
//
// Window thread (the dispatcher's calls and the dialogs').
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/commands/RemoteSettings.h"
#include "client/core/MeetingContent.h"

class CClientSettings;
class ConferenceCore;

// What the member's own devices give and take.
class LocalDevices {
 public:
  virtual ~LocalDevices() = default;
  virtual std::vector<std::string> AudioInputs() = 0;
  virtual std::vector<std::string> AudioOutputs() = 0;
  virtual std::vector<std::string> Cameras() = 0;
  // The width the camera captures now.
  virtual int CaptureWidth() = 0;
  // The audio devices stopped and started with the stored settings.
  virtual void RestartAudioDevices() = 0;
  // The camera's capture built again with the stored settings (the video
  // sending restarts).
  virtual void RebuildCapture() = 0;
};

class RemoteSettingsService {
 public:
  RemoteSettingsService(ConferenceCore& core, CClientSettings& settings, LocalDevices& devices);

  // --- The member's side.
  // The answer to `chairman`'s request (78 or 81); false when not sent.
  bool Answer(bool video, const std::string& chairman);
  // A received apply: the values that pass their checks are stored, then
  // the medium restarts when anything was stored. The outcome says what
  // was refused.
  remotesettings::ApplyOutcome Apply(bool video, std::string_view document);

  // --- The chairman's side.
  // Asks `member`; from then on only his reply of that medium is taken.
  bool Request(bool video, const std::string& member);
  // No reply of that medium is taken until the next request (the dialog
  // opened afresh).
  void ForgetRequest(bool video) { (video ? m_askedVideo : m_askedAudio).clear(); }
  bool SendAudio(const std::string& member, RemoteAudioSettings values);
  bool SendVideo(const std::string& member, RemoteVideoSettings values);
  // Where a reply goes (the open dialog); a reply with no node, or from
  // another member than the one asked last, is dropped.
  void SetAudioReplyHandler(std::function<void(const RemoteAudioSettings&)> h) { m_onAudio = std::move(h); }
  void SetVideoReplyHandler(std::function<void(const RemoteVideoSettings&)> h) { m_onVideo = std::move(h); }
  void OnReply(bool video, const std::string& member, std::string_view document);

 private:
  bool send(ControlType type, const std::string& nameA, const std::string& nameB, const std::string& text);

  ConferenceCore& m_core;
  CClientSettings& m_settings;
  LocalDevices& m_devices;
  std::function<void(const RemoteAudioSettings&)> m_onAudio;
  std::function<void(const RemoteVideoSettings&)> m_onVideo;
  std::string m_askedAudio, m_askedVideo;  // window thread
  // The member's device lists in its last audio answer (window thread).
  std::vector<std::string> m_shownInputs, m_shownOutputs;
};

// The dispatcher's remote settings calls handed to a service (the other
// calls of MeetingContent do nothing here).
class RemoteSettingsContent : public MeetingContent {
 public:
  explicit RemoteSettingsContent(RemoteSettingsService& service) : m_service(service) {}
  void RemoteSettingsRequested(bool video, const std::string& chairman) override {
    m_service.Answer(video, chairman);
  }
  void RemoteSettingsReply(bool video, const std::string& member, std::string_view document) override {
    m_service.OnReply(video, member, document);
  }
  void ApplyRemoteSettings(bool video, std::string_view document) override {
    m_service.Apply(video, document);
  }

 private:
  RemoteSettingsService& m_service;
};
