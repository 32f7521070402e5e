// The X display of a test, seen from outside the program: the output of a
// command, the mapped windows of a title with their ids and sizes, and a
// private X server (Xvfb with openbox, a tray host if asked) for the cases
// that need a display of their own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testx11 {

// The standard output of a shell command (its errors dropped).
std::string Shell(const std::string& command);

// One mapped window of the display: its id and size, from xwininfo's tree.
struct Window {
  std::string id;
  int width = 0, height = 0;
};
// The viewable windows whose title is `name`.
std::vector<Window> Windows(const std::string& name);

// Xvfb on a display number the server chose (-displayfd) with openbox and,
// when asked, a tray host (trayer); DISPLAY is pointed at it while the
// object lives. Each of `screens` ("1280x800") is an X screen of its own,
// screen 0 first; Qt shows each as a QScreen (Xvfb's RandR under Xinerama
// reports the first one only). With `compositor` a compositing manager
// (xcompmgr) runs beside openbox, so see-through windows are see-through.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(const std::vector<std::string>& screens = {"1280x800"}, bool trayHost = false,
                          bool compositor = false);
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  bool Ready() const { return !m_display.empty(); }

 private:
  std::string m_display, m_previous;
  pid_t m_server = -1, m_manager = -1, m_tray = -1, m_compositor = -1;
};

}  // namespace testx11
