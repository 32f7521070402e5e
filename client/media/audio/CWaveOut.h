// Playback as the client uses it: the speaker list by name, a device chosen
// by its number in the last list, and blocks written with a bound on the
// blocks pending: with more than 10 pending a block is dropped (and the
// write still reports success), so playback never falls more than about
// 0.6 s behind. Write may be called from several threads.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "audio/AudioOutput.h"
#include "client/media/audio/DeviceChoice.h"
#include "sys/Mutex.h"

class CWaveOut {
 public:
  static constexpr int kMaxPending = 10;

  CWaveOut() = default;
  virtual ~CWaveOut();
  CWaveOut(const CWaveOut&) = delete;
  CWaveOut& operator=(const CWaveOut&) = delete;

  void EnumDevices() { m_devices.Enum(m_lastError); }
  std::vector<std::string>& DeviceNames() { return m_devices.Names(); }
  void SetDevice(int number) { m_devices.SetDevice(number); }
  // Chooses the device by the server's name, whatever number it has when
  // Start opens it; its number in the last list (-1: not listed).
  int SetDeviceName(const std::string& serverName) { return m_devices.SetDeviceName(serverName); }
  int Device() const { return m_devices.Device(); }

  // Set before Start: told when the speakers want more, and when a block's
  // first byte goes to the server (see audio::AudioOutput).
  void SetHandlers(audio::AudioOutput::RequestHandler onRequest, audio::AudioOutput::HandedHandler onHanded) {
    m_output.SetHandlers(std::move(onRequest), std::move(onHanded));
  }
  bool Start();
  // False when the device is not open (or went away). `tag` comes back
  // with the block's hand-over.
  bool Write(const uint8_t* block, int length, uint64_t tag = 0);
  // The speakers take a whole block now.
  bool HasRoom() { return m_output.HasRoom(); }
  bool Stop();
  bool IsOpen() const { return m_output.Running(); }
  int Pending() const { return m_output.Pending(); }
  uint64_t Dropped() const { return m_dropped.load(); }
  const std::string& LastError() const { return m_lastError; }

 private:
  DeviceChoice m_devices{audio::DeviceKind::Sink};
  std::string m_lastError;
  sys::Mutex m_writeLock;              // the pending test and the write are one step
  std::atomic<uint64_t> m_dropped{0};  // written under m_writeLock
  audio::AudioOutput m_output;
};
