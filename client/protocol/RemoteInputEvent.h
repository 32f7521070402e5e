// The remote-input texts of remote control: what the controlling member's
// viewer sends for its mouse and keys over the shared picture ("WM_LBD;x;y;
// flags;0;", "WM_KD;vk;1;repeat;keyflags;", ...; fields ended by ";", at
// most 80 characters), and what the sharer's desktop does for one of them.
// Coordinates are pixels of the shared picture, origin top-left; keys are
// Windows virtual-key codes and the mouse flags MK_ bits, as every member's
// client reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace remoteinput {

constexpr size_t kMaxText = 80;
constexpr int kVkShift = 16, kVkControl = 17;
// The MK_ bits of a mouse text's flags.
constexpr int kMkLeft = 0x01, kMkRight = 0x02, kMkShift = 0x04, kMkControl = 0x08, kMkMiddle = 0x10;

enum class Mouse : uint8_t {
  Move,
  LeftDown,
  LeftUp,
  LeftDouble,
  MiddleDown,
  MiddleUp,
  MiddleDouble,
  RightDown,
  RightUp,
  RightDouble,
};

std::string MouseText(Mouse event, int x, int y, int flags);
// Empty for the Shift key, which is never sent.
std::string KeyText(bool down, int vk, int repeat, int keyFlags);

// One step of the replay on the sharer's desktop.
struct Action {
  enum class Kind : uint8_t { Move, Button, Key };
  Kind kind = Kind::Move;
  uint32_t dx = 0, dy = 0;  // Move: 0..65535 across the desktop
  int button = 0;           // Button: 1 left, 2 middle, 3 right
  uint8_t vk = 0;           // Key
  bool down = false;        // Button, Key
  bool operator==(const Action&) const = default;
};

// The steps of one text on a desktop of `width` x `height` pixels whose
// shared picture starts at (`originX`, `originY`) (a shared window's
// position; 0, 0 for the desktop). Nothing for a text longer than 80
// characters, with too few fields or an unknown first field, and for a
// mouse text whose point is not a finite number inside the desktop.
std::vector<Action> Replay(std::string_view text, int width, int height, int originX = 0, int originY = 0);

}  // namespace remoteinput
