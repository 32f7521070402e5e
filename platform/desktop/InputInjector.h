// Mouse and keyboard input put into the local desktop on behalf of a
// member who controls it: absolute moves given as 0..65535 across the
// screen, buttons 1-3, and keys by Windows virtual-key code (the code the
// remote-control texts carry). What it pressed it remembers, so that
// ReleaseAll leaves no button or key down when control ends.
//
// XTestInjector puts the input into the X server through XTest (a US
// layout's keysyms); RecordingInjector writes it down for tests.
//
// Threads: one caller at a time (the window thread).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desktop/XConnection.h"

namespace desktop {

class InputInjector {
 public:
  enum class Button : uint8_t { Left = 1, Middle = 2, Right = 3 };
  static constexpr uint32_t kNormalisedMax = 65535;

  virtual ~InputInjector() = default;
  // The pointer to (dx, dy) in 0..65535 across the screen's width and
  // height (values above 65535 are taken as 65535).
  virtual bool MoveNormalised(uint32_t dx, uint32_t dy) = 0;
  virtual bool SetButton(Button button, bool down) = 0;
  // `vk` a Windows virtual-key code; false when it has no key here.
  virtual bool SetKey(uint8_t vk, bool down) = 0;
  // Every button and key this injector holds down is released.
  virtual void ReleaseAll() = 0;
};

// The X keysym of a Windows virtual-key code on a US layout; 0 when none.
uint32_t KeysymOfVirtualKey(uint8_t vk);
// The pixel of a normalised coordinate on a screen `size` pixels long:
// 0 -> 0, 65535 -> size - 1, clamped.
int PixelOfNormalised(uint32_t value, int size);

class XTestInjector final : public InputInjector {
 public:
  // Null (with a log line) when the server has no XTest.
  static std::unique_ptr<XTestInjector> Open(std::shared_ptr<XConnection> x);
  ~XTestInjector() override;

  bool MoveNormalised(uint32_t dx, uint32_t dy) override;
  bool SetButton(Button button, bool down) override;
  bool SetKey(uint8_t vk, bool down) override;
  void ReleaseAll() override;

 private:
  explicit XTestInjector(std::shared_ptr<XConnection> x);
  bool fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0);
  uint8_t keycodeOf(uint32_t keysym);

  std::shared_ptr<XConnection> m_x;
  std::set<uint8_t> m_buttonsDown, m_keycodesDown;
};

// Writes every call down as a text: "move X Y" (the pixel the injector
// would move to, on a screen of the size given), "button N down|up",
// "key VK down|up"; ReleaseAll adds the releases it makes.
class RecordingInjector final : public InputInjector {
 public:
  explicit RecordingInjector(int screenWidth = 1920, int screenHeight = 1080)
      : m_width(screenWidth), m_height(screenHeight) {}

  bool MoveNormalised(uint32_t dx, uint32_t dy) override;
  bool SetButton(Button button, bool down) override;
  bool SetKey(uint8_t vk, bool down) override;
  void ReleaseAll() override;

  const std::vector<std::string>& Log() const { return m_log; }
  void Clear() { m_log.clear(); }
  bool AnythingDown() const { return !m_buttonsDown.empty() || !m_keysDown.empty(); }

 private:
  int m_width, m_height;
  std::vector<std::string> m_log;
  std::set<uint8_t> m_buttonsDown, m_keysDown;
};

}  // namespace desktop
