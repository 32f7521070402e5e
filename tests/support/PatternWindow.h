// A window of a test's own on the X display, without Qt: placed exactly
// (override-redirect, so no window manager moves it), painted with a
// picture given as a colour per pixel (kept by the server as the window's
// background), and logging the buttons, keys and motion it receives with
// root coordinates. Grab tests look for its picture; remote-input tests
// look at its log.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace testx11 {

// Eight vertical bars of distinct colours across `width` (0x00RRGGBB).
uint32_t Bars(int x, int y, int width);

class PatternWindow {
 public:
  struct Event {
    enum class Kind { ButtonDown, ButtonUp, KeyDown, KeyUp, Motion } kind;
    int detail = 0;       // button number or keycode
    uint32_t keysym = 0;  // for keys: the unshifted keysym
    int rootX = 0, rootY = 0;
    std::string Text() const;  // "button 1 down at 100,50", "key a down", ...
  };

  // On $DISPLAY; mapped and raised at once.
  PatternWindow(int x, int y, int width, int height, std::function<uint32_t(int, int)> colour,
                const std::string& title = "pattern");
  ~PatternWindow();
  PatternWindow(const PatternWindow&) = delete;
  PatternWindow& operator=(const PatternWindow&) = delete;

  bool Ready() const { return m_window != 0; }
  uint32_t Id() const { return m_window; }
  void Map();
  void Unmap();
  // To the bottom of the stack, below every other window.
  void Lower();
  void Move(int x, int y);
  // The keyboard's focus on this window.
  void Focus();
  // Every event so far (waiting up to `deadline` until at least `count`
  // of the kinds wanted arrived; motion is left out unless asked).
  std::vector<Event> WaitEvents(size_t count, std::chrono::milliseconds deadline, bool withMotion = false);
  // The button and key events as texts, in order.
  std::vector<std::string> Texts(bool withMotion = false);

 private:
  void pump();

  xcb_connection_t* m_connection = nullptr;
  uint32_t m_window = 0, m_pixmap = 0;
  std::vector<Event> m_events;
};

}  // namespace testx11
