// A rectangle as the annotation tool measures it: left and top inside,
// right and bottom just outside, so a block of 12 pixels at 0 is (0, 0, 12,
// 12) and two rectangles that only share an edge do not meet.
#pragma once

#include <algorithm>

struct DrawRect {
  int left = 0, top = 0, right = 0, bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const DrawRect&) const = default;

  // The rectangle spanned by two corners in either order.
  static DrawRect Spanned(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  }
  // True when both are non-empty and share at least one pixel.
  static bool Meet(const DrawRect& a, const DrawRect& b) {
    return !a.Empty() && !b.Empty() && std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
  }
};
