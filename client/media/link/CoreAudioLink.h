// The audio engine joined to the client's channel core: the engine's
// encoded blocks go out through ConferenceCore::SendAudioData, the frame
// drop reads the audio connection's send queue, and the core hands every
// received audio record to the engine (its AudioReceiver). The core keeps
// the microphone and speaker switches of the received "microphone off"
// records itself (target client_media_core_link).
#pragma once

#include <atomic>
#include <functional>

#include "client/media/audio/AudioCoreLink.h"

class AudioEngine;
class ConferenceCore;

class CoreAudioLink : public AudioCoreLink {
 public:
  explicit CoreAudioLink(ConferenceCore& core) : m_core(core) {}

  void SendAudioData(const uint8_t* payload, int length, int value) override;
  int AudioSendQueueCount() override;
  bool MicrophoneOn() override;
  void CountPlayedFrame(bool played) override;
  bool FindUserNameById(int userId, std::string& name) override;
  // Received audio to `engine` (null: none) from now on.
  void Attach(AudioEngine* engine);
  // A network camera's sound runs (its decoder opened).
  bool IpCameraAudioRunning() override { return m_ipCameraAudio.load(); }
  void SetIpCameraAudioRunning(bool on) { m_ipCameraAudio = on; }
  // The recordings' sound: whether the local recording runs, its blocks,
  // and every played mix (the remote recordings, the screen recording).
  // Set before the audio engine's threads start.
  struct Recordings {
    std::function<bool()> localOpen;
    std::function<void(const int16_t*)> local;
    std::function<void(const int16_t*)> played;
  };
  void SetRecordings(Recordings recordings) { m_recordings = std::move(recordings); }
  bool LocalRecordingOpen() override { return m_recordings.localOpen && m_recordings.localOpen(); }
  void RecordLocalAudio(const int16_t* frame) override {
    if (m_recordings.local) m_recordings.local(frame);
  }
  void RecordPlayedAudio(const int16_t* mix) override {
    if (m_recordings.played) m_recordings.played(mix);
  }

 private:
  ConferenceCore& m_core;
  std::atomic<bool> m_ipCameraAudio{false};
  Recordings m_recordings;
};
