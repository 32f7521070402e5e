// The audio engine joined to the client's channel core: the engine's
// encoded blocks go out through ConferenceCore::SendAudioData, the frame
// drop reads the audio connection's send queue, and the core hands every
// received audio record to the engine (its AudioReceiver). The core keeps
// the microphone and speaker switches of the received "microphone off"
// records itself (target client_media_core_link).
#pragma once

#include <atomic>

#include "client/media/audio/AudioCoreLink.h"

class AudioEngine;
class ConferenceCore;

class CoreAudioLink : public AudioCoreLink {
 public:
  explicit CoreAudioLink(ConferenceCore& core) : m_core(core) {}

  void SendAudioData(const uint8_t* payload, int length, int value) override;
  int AudioSendQueueCount() override;
  void CountPlayedFrame(bool played) override;
  bool FindUserNameById(int userId, std::string& name) override;
  // Received audio to `engine` (null: none) from now on.
  void Attach(AudioEngine* engine);
  // A network camera's sound runs (its decoder opened).
  bool IpCameraAudioRunning() override { return m_ipCameraAudio.load(); }
  void SetIpCameraAudioRunning(bool on) { m_ipCameraAudio = on; }

 private:
  ConferenceCore& m_core;
  std::atomic<bool> m_ipCameraAudio{false};
};
