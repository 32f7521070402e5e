// What a user may choose to share on the X desktop: the other programs'
// top-level windows (from the window manager's client list, or the root's
// mapped children without one), their icons and pictures, and the
// monitors under the names the sharing dialogs show ("显示器 N").
// Activation goes through the window manager, as a pager would ask.
//
// Threads: the window thread only (one caller at a time).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Picture.h"
#include "desktop/XConnection.h"

namespace desktop {

struct SharableWindow {
  uint32_t id = 0;
  std::string title;       // UTF-8, never empty
  bool minimised = false;  // hidden by the window manager (iconified)
};

struct NamedMonitor {
  std::string name;   // the RandR name the grabber selects by ("VNC-0")
  std::string title;  // "显示器 N"
  Rect rect;          // root-window pixels
  bool primary = false;
};

// "显示器 N" with N the number that ends the monitor's name, 0 without one.
std::string MonitorTitle(const std::string& randrName);

class WindowCatalog {
 public:
  virtual ~WindowCatalog() = default;
  // Titled top-level windows of other processes that take the focus and
  // are no tool, toolbar or dock windows, in the window manager's order.
  virtual std::vector<SharableWindow> Windows() = 0;
  // The primary monitor first.
  virtual std::vector<NamedMonitor> Monitors() = 0;
  // The window's largest icon as BGRA (alpha in the fourth byte); empty
  // when it has none.
  virtual Picture Icon(uint32_t window) = 0;
  // What the window shows now, at its own size; empty when it is not
  // mapped or has no size.
  virtual Picture WindowImage(uint32_t window) = 0;
  // An area of the screen.
  virtual Picture ScreenImage(const Rect& area) = 0;
  // Restored when minimised, raised and given the focus; false when the
  // window is gone.
  virtual bool Activate(uint32_t window) = 0;

  // The catalog of the X display; `ownPid`'s windows are left out. Null
  // without a connection.
  static std::unique_ptr<WindowCatalog> Open(std::shared_ptr<XConnection> x, uint32_t ownPid);
};

}  // namespace desktop
