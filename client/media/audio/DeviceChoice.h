// The device list of the wave input and output: the devices' descriptions
// in the server's order (the caller clears the list; each Enum appends),
// the server's names beside them, and the device chosen by its number in
// the last list or by the server's name.
#pragma once

#include <string>
#include <vector>

#include "audio/AudioDevices.h"

class DeviceChoice {
 public:
  explicit DeviceChoice(audio::DeviceKind kind) : m_kind(kind) {}

  // Appends the description of every device of the kind; false with
  // `error` set when the server cannot list them.
  bool Enum(std::string& error);
  std::vector<std::string>& Names() { return m_names; }
  void SetDevice(int number) {
    m_device = number;
    m_chosenName.clear();
  }
  // Chooses the device by the server's name, whatever number it has when
  // it is opened; its number in the last list (-1: not listed).
  int SetDeviceName(const std::string& serverName);
  int Device() const { return m_device; }
  // The server's name of the chosen device; "" (the default device) for a
  // number outside the last list.
  std::string ServerName() const;

 private:
  const audio::DeviceKind m_kind;
  std::vector<std::string> m_names;
  std::vector<std::string> m_serverNames;  // as listed, over every Enum since the list was cleared
  int m_device = 0;
  std::string m_chosenName;  // when chosen by the server's name
};
