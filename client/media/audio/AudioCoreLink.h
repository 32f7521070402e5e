// What the audio engine needs of the client's channel core, and nothing
// more: the sender of encoded blocks on the audio connection, that
// connection's send-queue count, the local camera engine's gate and its
// recordings, and the user numbers' names. The core implements it; tests
// give one of their own.
#pragma once

#include <cstdint>
#include <string>

class AudioCoreLink {
 public:
  virtual ~AudioCoreLink() = default;

  // One encoded block (at most 1000 bytes) behind the 12-byte audio header
  // with the own user number and `value`, sent without waiting.
  virtual void SendAudioData(const uint8_t* payload, int length, int value) = 0;
  // The own microphone is on in the meeting: while it is off (or nobody
  // listens) the sender drops every block, so none is encoded.
  virtual bool MicrophoneOn() { return true; }
  // Datagrams waiting in the audio connection's send queue; -1 without a
  // connection.
  virtual int AudioSendQueueCount() { return -1; }
  // The local camera engine exists: without it the own audio is neither
  // sent nor recorded.
  virtual bool HasLocalEngine() { return true; }
  // The local engine's recording is open; then each own 60 ms frame goes
  // to it once (960 samples).
  virtual bool LocalRecordingOpen() { return false; }
  virtual void RecordLocalAudio(const int16_t* /*frame*/) {}
  // Each played mix with the own voice added (960 samples): the remote
  // recordings and the screen recorder take it.
  virtual void RecordPlayedAudio(const int16_t* /*mix*/) {}
  // Each mixed frame of received audio: handed to the speakers, or not
  // (no speakers open, or their queue full), for the receive statistics.
  virtual void CountPlayedFrame(bool /*played*/) {}
  // The name of a user number, for the speaking text.
  virtual bool FindUserNameById(int /*userId*/, std::string& /*name*/) { return false; }
  // A network camera whose sound replaces the microphone is running.
  virtual bool IpCameraAudioRunning() { return false; }
};
