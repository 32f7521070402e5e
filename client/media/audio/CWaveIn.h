// Microphone capture as the client uses it: the device list by name, in
// the server's order; a device chosen by its number in the last list; and
// every 60 ms block (1920 bytes, 16 kHz mono 16-bit) handed to the virtual
// OnData on the capture's own thread.
#pragma once

#include <string>
#include <vector>

#include "audio/AudioInput.h"
#include "client/media/audio/DeviceChoice.h"

class CWaveIn {
 public:
  CWaveIn() = default;
  virtual ~CWaveIn();
  CWaveIn(const CWaveIn&) = delete;
  CWaveIn& operator=(const CWaveIn&) = delete;

  // Appends the name of every microphone; the caller clears the list.
  void EnumDevices() { m_devices.Enum(m_lastError); }
  std::vector<std::string>& DeviceNames() { return m_devices.Names(); }
  void SetDevice(int number) { m_devices.SetDevice(number); }
  // Chooses the device by the server's name, whatever number it has when
  // Start opens it; its number in the last list (-1: not listed).
  int SetDeviceName(const std::string& serverName) { return m_devices.SetDeviceName(serverName); }
  int Device() const { return m_devices.Device(); }

  // Opens the chosen device (a number outside the list opens the default
  // one) and starts capture. False, with LastError(), when the device is
  // open already or cannot be opened.
  bool Start();
  // Always true; a capture that never started is left alone.
  bool Stop();
  bool IsOpen() const { return m_open; }
  const std::string& LastError() const { return m_lastError; }

  virtual void OnData(const uint8_t* block, int length);

 private:
  DeviceChoice m_devices{audio::DeviceKind::Source};
  bool m_open = false;
  std::string m_lastError;
  audio::AudioInput m_input;
};
