// Where the floating share bar goes: its start at the top centre, its
// docking to the top, left or right edge of the primary display while it
// is dragged, and its slide out of sight (leaving a 3-pixel strip) and back.
// Rectangles are edges in screen pixels, right and bottom exclusive.
#pragma once

#include <optional>

namespace sharebar {

enum Side { kUndocked = 0, kTop = 1, kLeft = 2, kRight = 3 };
constexpr int kSnap = 35;  // pixels from an edge that dock
constexpr int kStrip = 3;  // what stays visible of a hidden bar

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  void MoveTo(int x, int y) {
    const int w = Width(), h = Height();
    left = x, top = y, right = x + w, bottom = y + h;
  }
  bool operator==(const Box&) const = default;
};

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// The bar's place at its start: centred at the top of a display
// `screenWidth` wide.
Box StartBox(int screenWidth, int width, int height);
// The side a bar at `box` docks to at its start, the box moved onto the
// edge.
Side DockAtStart(Box& box, int screenWidth);
// While dragged: the proposed box is changed in place; the new side.
Side DockWhileMoving(Side side, Box& box, Point pointer, int screenWidth);

struct Slide {
  Point step;   // moved by twice
  Point final;  // then placed here (the top left corner)
};
// Nothing when the bar is not docked.
std::optional<Slide> SlideOut(Side side, const Box& box, int screenWidth);
std::optional<Slide> SlideIn(Side side, const Box& box, int screenWidth);

}  // namespace sharebar
