// The client's microphone: decides for every 60 ms block whether it goes
// to the input mixer ("mic", input mode 2), is ignored (mode 1), or
// (mode 0) goes to the own voice's buffer, the level meter, echo
// processing, opus and the audio connection, and to an open recording.
// A block is dropped, not delayed, while more than 50 datagrams wait on
// the audio connection.
#pragma once

#include <mutex>

#include "client/media/audio/CWaveIn.h"
#include "sys/Mutex.h"

class AudioEngine;

class CMyWaveIn : public CWaveIn {
 public:
  explicit CMyWaveIn(AudioEngine& engine) : m_engine(engine) {}
  ~CMyWaveIn() override;

  // Turning sending off waits for a block that is being sent.
  void SetSending(bool on);
  bool Sending();

  void OnData(const uint8_t* block, int length) override;

 private:
  AudioEngine& m_engine;
  sys::Mutex m_lock;  // m_sending and the send step
  bool m_sending GUARDED_BY(m_lock) = false;
};
