#include "desktop/Cursor.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "desktop/XcbReply.h"

namespace desktop {
namespace {

CursorImage MakeArrow() {
  // '#' edge, '.' inside, ' ' transparent.
  static constexpr const char* kRows[19] = {
      "#          ", "##         ", "#.#        ", "#..#       ", "#...#      ", "#....#     ", "#.....#    ",
      "#......#   ", "#.......#  ", "#........# ", "#.....#####", "#..#..#    ", "#.# #..#   ", "##  #..#   ",
      "#    #..#  ", "     #..#  ", "      #..# ", "      #..# ", "       ##  "};
  CursorImage arrow;
  arrow.width = 11;
  arrow.height = 19;
  arrow.argb.resize(11 * 19);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 11; ++x) {
      const char c = kRows[y][x];
      arrow.argb[y * 11 + x] = c == '#' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0u;
    }
  return arrow;
}

}  // namespace

const CursorImage& DefaultArrow() {
  static const CursorImage arrow = MakeArrow();
  return arrow;
}

CursorImage CurrentCursor(XConnection& x) {
  if (!x.HasXFixes()) return DefaultArrow();
  xcb_connection_t* c = x.Raw();
  Reply<xcb_xfixes_get_cursor_image_reply_t> r(
      xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
  if (!r || r->width == 0 || r->height == 0 || r->width > 512 || r->height > 512) return DefaultArrow();
  const int n = r->width * r->height;
  if (xcb_xfixes_get_cursor_image_cursor_image_length(r.get()) < n) return DefaultArrow();
  const uint32_t* src = xcb_xfixes_get_cursor_image_cursor_image(r.get());
  CursorImage image;
  image.width = r->width;
  image.height = r->height;
  image.hotSpot = {r->xhot, r->yhot};
  image.argb.resize(n);
  // The server's pixels are premultiplied.
  for (int i = 0; i < n; ++i) {
    const uint32_t p = src[i];
    const uint32_t a = p >> 24;
    if (a == 0 || a == 255) {
      image.argb[i] = a ? p : 0;
      continue;
    }
    auto un = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
    image.argb[i] = a << 24 | un((p >> 16) & 255) << 16 | un((p >> 8) & 255) << 8 | un(p & 255);
  }
  return image;
}

std::optional<Point> PointerPosition(XConnection& x) {
  xcb_connection_t* c = x.Raw();
  Reply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c, xcb_query_pointer(c, x.Root()), nullptr));
  if (!r || !r->same_screen) return std::nullopt;
  return Point{r->root_x, r->root_y};
}

void DrawCursor(Picture& picture, const CursorImage& cursor, Point at) {
  if (picture.Empty()) return;
  const int left = at.x - cursor.hotSpot.x, top = at.y - cursor.hotSpot.y;
  for (int y = 0; y < cursor.height; ++y) {
    const int py = top + y;
    if (py < 0 || py >= picture.height) continue;
    for (int x = 0; x < cursor.width; ++x) {
      const int px = left + x;
      if (px < 0 || px >= picture.width) continue;
      const uint32_t s = cursor.argb[size_t(y) * cursor.width + x];
      const uint32_t a = s >> 24;
      if (a == 0) continue;
      uint8_t* d = picture.Row(py) + size_t(px) * 4;
      const uint32_t channel[3] = {s & 255, (s >> 8) & 255, (s >> 16) & 255};
      for (int k = 0; k < 3; ++k) d[k] = uint8_t((channel[k] * a + d[k] * (255 - a) + 127) / 255);
    }
  }
}

}  // namespace desktop
