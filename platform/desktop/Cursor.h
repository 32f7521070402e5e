// The mouse pointer for the grabs: its position on the root window and its
// picture (XFixes; an 11 x 19 arrow when the server gives none), drawn
// into a grabbed picture with its alpha.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/Picture.h"
#include "desktop/XConnection.h"

namespace desktop {

struct CursorImage {
  int width = 0, height = 0;
  Point hotSpot;
  std::vector<uint32_t> argb;  // width * height, top-down, straight alpha
};

// The 11 x 19 arrow (white with a black edge, hot spot at the tip).
const CursorImage& DefaultArrow();
// The server's current cursor picture; the arrow without XFixes.
CursorImage CurrentCursor(XConnection& x);
// The pointer on the root window; null when it cannot be read.
std::optional<Point> PointerPosition(XConnection& x);
// The cursor drawn with its hot spot at `at` (picture pixels), clipped.
void DrawCursor(Picture& picture, const CursorImage& cursor, Point at);

}  // namespace desktop
