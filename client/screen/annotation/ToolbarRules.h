// The annotation toolbar's geometry apart from its window: the buttons'
// places, which button a point hits, when a press becomes a drag, where the
// toolbar hides at a monitor's edge and where a button's tip goes. All in
// pixels; the window gives the positions, so tests give their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/screen/annotation/DrawRect.h"

namespace toolbar {

inline constexpr int kWidth = 544;
inline constexpr int kHeight = 34;
inline constexpr int kButtonCount = 16;
inline constexpr int kRightMargin = 544;   // from the screen's right edge
inline constexpr int kBottomMargin = 184;  // from its bottom edge
inline constexpr int kSnapDistance = 20;
inline constexpr int kVisibleStrip = 6;
inline constexpr int kTipHeight = 28;

enum Button {
  kPassThrough = 0,
  kPenButton,
  kRectButton,
  kLineButton,
  kEllipseButton,
  kArrowButton,
  kTextButton,
  kMosaicButton,
  kEraserButton,
  kWidthButton,
  kColourButton,
  kUndoButton,
  kRedoButton,
  kClearButton,
  kScreenshotButton,
  kCloseButton,
};

struct ButtonFace {
  const char* normal;  // picture files; null for the colour swatch
  const char* hover;
  const char* tip;
};
const ButtonFace& Face(int button);

// The client width divided by 16 into rectangles of the full height.
std::vector<DrawRect> LayoutButtons(int width, int height);
// The first rectangle holding the point, or -1.
int HitButton(const std::vector<DrawRect>& buttons, int x, int y);
// A press turns into a drag once the pointer is more than 5 pixels away.
inline bool BeyondClick(int pressX, int pressY, int x, int y) {
  const int dx = x - pressX, dy = y - pressY;
  return dx * dx + dy * dy > 25;
}
// Where the toolbar hides when dropped at `window` on `monitor` (edges
// tried left, right, top, bottom); none when no edge is within 20 pixels.
std::optional<DrawRect> HiddenRect(const DrawRect& window, const DrawRect& monitor);
// The tip's top-left for a button (screen coordinates) and a tip width,
// kept on `monitor`.
struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
// Above the button, below it when there is no room; then pulled onto the
Point TipPosition(const DrawRect& button, int tipWidth, const DrawRect& monitor);
// The width menu's item text, "细线 %dpx".
std::string WidthText(int width);

// Colours: the settings keep a COLORREF (0x00BBGGRR), the tool ARGB.
inline uint32_t ArgbFromColorref(uint32_t c) {
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
inline uint32_t ColorrefFromArgb(uint32_t a) { return (a & 0xFF) << 16 | (a & 0xFF00) | (a >> 16 & 0xFF); }

}  // namespace toolbar
