#include "client/protocol/RemoteInputEvent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace remoteinput {

namespace {

constexpr std::array<const char*, 10> kMouseNames = {"WM_MM",  "WM_LBD", "WM_LBU", "WM_LBK", "WM_MBD",
                                                     "WM_MBU", "WM_MBK", "WM_RBD", "WM_RBU", "WM_RBK"};

std::vector<std::string> fields(std::string_view text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size() && out.size() < 5) {
    size_t end = text.find(';', at);
    // A field without its ";" is not one.
    if (end == std::string_view::npos) break;
    out.emplace_back(text.substr(at, std::min<size_t>(end - at, kMaxText)));
    at = end + 1;
  }
  return out;
}

// The whole field as a finite number.
bool number(const std::string& field, double& value) {
  if (field.empty()) return false;
  char* end = nullptr;
  value = std::strtod(field.c_str(), &end);
  return end && *end == '\0' && std::isfinite(value);
}

uint32_t normalised(double pixel, int size) {
  const double v = std::trunc(65535.0 / (size - 1) * pixel);
  return static_cast<uint32_t>(std::clamp(v, 0.0, 65535.0));
}

}  // namespace

std::string MouseText(Mouse event, int x, int y, int flags) {
  char text[kMaxText + 1];
  std::snprintf(text, sizeof text, "%s;%d;%d;%d;0;", kMouseNames[static_cast<size_t>(event)], x, y, flags);
  return text;
}

std::string KeyText(bool down, int vk, int repeat, int keyFlags) {
  if (vk == kVkShift) return {};
  char text[kMaxText + 1];
  std::snprintf(text, sizeof text, "%s;%d;%d;%d;%d;", down ? "WM_KD" : "WM_KU", vk, down ? 1 : 0, repeat,
                keyFlags);
  return text;
}

std::vector<Action> Replay(std::string_view text, int width, int height, int originX, int originY) {
  if (text.size() > kMaxText || width < 2 || height < 2) return {};
  const std::vector<std::string> f = fields(text);
  if (f.empty()) return {};
  const std::string& name = f[0];
  for (size_t i = 0; i < kMouseNames.size(); ++i) {
    if (name != kMouseNames[i]) continue;
    double x = 0, y = 0;
    if (f.size() < 4 || !number(f[1], x) || !number(f[2], y)) return {};
    x += originX;
    y += originY;
    if (x < 0 || y < 0 || x > width - 1 || y > height - 1) return {};
    const auto event = static_cast<Mouse>(i);
    if (event == Mouse::Move)
      return {Action{Action::Kind::Move, normalised(x, width), normalised(y, height)}};
    // Buttons act where the last move put the pointer.
    const int button = i <= 3 ? 1 : i <= 6 ? 2 : 3;
    const int step = (static_cast<int>(i) - 1) % 3;  // 0 down, 1 up, 2 double
    auto press = [&](bool down) { return Action{Action::Kind::Button, 0, 0, button, 0, down}; };
    if (step == 0) return {press(true)};
    if (step == 1) return {press(false)};
    return {press(true), press(false), press(true), press(false)};
  }
  if (name == "WM_KD" || name == "WM_KU") {
    double vk = 0;
    if (f.size() < 5 || !number(f[1], vk) || vk < 0 || vk > 0x7FFFFFFF) return {};
    return {Action{Action::Kind::Key, 0, 0, 0, static_cast<uint8_t>(static_cast<long>(vk) & 0xFF),
                   name == "WM_KD"}};
  }
  return {};
}

}  // namespace remoteinput
