// A system-wide hot key on X11: the key is grabbed on the root window
// through xcb (with and without Caps Lock and Num Lock, which would
// otherwise hide the press), and each press runs the callback on the GUI
// thread. Elsewhere (offscreen, Wayland) nothing can be grabbed and
// Register says so. Create it on the GUI thread of a QGuiApplication.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

namespace ui {

class GlobalHotKey : public QAbstractNativeEventFilter {
 public:
  enum Modifier : uint16_t { kShift = 1, kControl = 4, kAlt = 8 };

  GlobalHotKey() = default;
  ~GlobalHotKey() override;  // ungrabs
  GlobalHotKey(const GlobalHotKey&) = delete;
  GlobalHotKey& operator=(const GlobalHotKey&) = delete;

  // `keysym` as X11 names keys (0x77 'w'); `modifiers` of the enum above.
  // False when there is no X11 display or another program holds the key.
  bool Register(uint32_t keysym, uint16_t modifiers, std::function<void()> pressed);
  void Unregister();
  bool Registered() const { return m_keycode != 0; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void* m_connection = nullptr;  // xcb_connection_t
  uint32_t m_root = 0;
  uint8_t m_keycode = 0;
  uint16_t m_modifiers = 0;
  std::function<void()> m_pressed;
};

}  // namespace ui
