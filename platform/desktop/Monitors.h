// The monitors of the X screen (RandR 1.5 monitors, the primary first) and
// the windows the screen grabs can follow (their place on the root window
// and whether they are shown).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Picture.h"
#include "desktop/XConnection.h"

namespace desktop {

struct Monitor {
  std::string name;  // the RandR monitor's name ("VNC-0", "screen", ...)
  Rect rect;         // in root-window pixels
  bool primary = false;
};

// The monitors, the primary one first; the whole screen as one monitor
// named "screen" when RandR 1.5 is missing or reports none.
std::vector<Monitor> ListMonitors(XConnection& x);

struct WindowPlace {
  Rect rect;              // the window's inside, in root-window pixels
  bool viewable = false;  // mapped and all its ancestors mapped
};
// Null when the window does not exist (any more).
std::optional<WindowPlace> QueryWindow(XConnection& x, uint32_t window);
// Whether the window still shows on the screen as a whole: its top-level
// ancestor (the frame a window manager put it in, or the window itself) is
// viewable. A minimised window's frame can stay mapped after the window
// itself, while the manager animates it away; false when the window does
// not exist.
bool TopLevelShown(XConnection& x, uint32_t window);

}  // namespace desktop
