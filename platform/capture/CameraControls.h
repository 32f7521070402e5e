// The settings a V4L2 camera offers (brightness, contrast, exposure ...)
// and its video inputs, read and written on the device node while it may
// be streaming. What the camera's property pages show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace capture {

struct CameraControl {
  enum class Type { Integer, Boolean, Menu, Button, Other };
  uint32_t id = 0;
  std::string name;
  Type type = Type::Other;
  int minimum = 0, maximum = 0, step = 1, defaultValue = 0, value = 0;
  bool readOnly = false;
  std::vector<std::pair<int, std::string>> menu;  // value, text
};

struct CameraInput {
  int index = 0;
  std::string name;
};

// Empty when the node cannot be opened or has none.
std::vector<CameraControl> ListControls(const std::string& devicePath);
bool SetControl(const std::string& devicePath, uint32_t id, int value);
std::vector<CameraInput> ListInputs(const std::string& devicePath);
std::optional<int> CurrentInput(const std::string& devicePath);
bool SelectInput(const std::string& devicePath, int index);

}  // namespace capture
