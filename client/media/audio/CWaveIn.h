// Microphone capture as the client uses it: the device list by name, in
// the server's order; a device chosen by its number in the last list; and
// every 60 ms block (1920 bytes, 16 kHz mono 16-bit) handed to the virtual
// OnData on the capture's own thread.
#pragma once

#include <string>
#include <vector>

#include "audio/AudioInput.h"

class CWaveIn {
 public:
  CWaveIn() = default;
  virtual ~CWaveIn();
  CWaveIn(const CWaveIn&) = delete;
  CWaveIn& operator=(const CWaveIn&) = delete;

  // Appends the name of every microphone; the caller clears the list.
  void EnumDevices();
  std::vector<std::string>& DeviceNames() { return m_deviceNames; }
  void SetDevice(int number) {
    m_device = number;
    m_deviceName.clear();
  }
  // Chooses the device by the server's name, whatever number it has when
  // Start opens it; its number in the last list (-1: not listed).
  int SetDeviceName(const std::string& serverName);
  int Device() const { return m_device; }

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
  std::vector<std::string> m_deviceNames;
  std::vector<std::string> m_sourceNames;  // the server's names, as listed
  int m_device = 0;
  std::string m_deviceName;  // the server's name, when chosen by it
  bool m_open = false;
  std::string m_lastError;
  audio::AudioInput m_input;
};
