// The probe's sound: the client's audio engine on the sound server's
// devices named on the command line, joined to the probe's conference core.
// Own blocks go out through the core; the core's received audio records are
// decoded, mixed and played. Prints "audio ready echobox|plain" once the
// devices started, "audio from N" at the first record of each sender, and
// the speaking text ("speaking ..."); its system messages go where the
// core's go.
#pragma once

#include <set>
#include <string>

#include "client/core/AudioReceiver.h"
#include "client/media/audio/AudioEngine.h"
#include "client/media/link/CoreAudioLink.h"
#include "sys/Mutex.h"

class ProbeAudio : public AudioReceiver {
 public:
  struct Options {
    std::string microphone, speakers;  // the sound server's names; "" the first device
    bool echoCancel = true;
    bool microphoneOn = true;  // false: only listens
  };

  // The devices are looked up by name; Start fails when one is missing.
  ProbeAudio(ConferenceCore& core, ui::MessageWindow& window, const Options& options);
  ~ProbeAudio() override;
  ProbeAudio(const ProbeAudio&) = delete;
  ProbeAudio& operator=(const ProbeAudio&) = delete;

  // Registers the window's lines and starts the devices (window thread);
  // false with the reason on standard error when a device is missing or
  // did not open.
  bool Start();
  // The number the server assigned and the own name.
  void SetOwnUser(int32_t id, const std::string& name);
  void Stop();

  void OnAudioRecord(int32_t senderUserId, const uint8_t* frame, size_t size, int32_t codingMode) override;

 private:
  ui::MessageWindow& m_window;
  Options m_options;
  CoreAudioLink m_link;
  AudioSettings m_settings;
  AudioEngine m_engine;
  sys::Mutex m_heardLock;
  std::set<int32_t> m_heard GUARDED_BY(m_heardLock);  // the senders heard so far
};
