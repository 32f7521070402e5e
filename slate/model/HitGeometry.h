// The regions of the hit tests in integer geometry: a pixel belongs to a
// region when its centre lies inside the outline, right and bottom edges
// excluded (polygons by the winding rule). Exact for any int32 input of
// the polygons; ellipses are exact within the canvas and clamp beyond it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "slate/model/ShapeBody.h"

namespace slate::hit {

struct Vertex {
  int64_t x = 0;
  int64_t y = 0;
};

// Whether a pixel of the half-open rectangle lies in the polygon.
bool PolygonMeetsRect(const Vertex* vertices, std::size_t count, const Rect& r);

// Whether a pixel of `r` lies in the ellipse of `outer` and, when `inner`
// is given, outside the ellipse of `inner`.
bool EllipseMeetsRect(const Rect& outer, const Rect* inner, const Rect& r);

// Single pixels, for the tests and the pictures that check them.
bool PixelInPolygon(const Vertex* vertices, std::size_t count, int32_t x, int32_t y);
bool PixelInEllipse(const Rect& box, int32_t x, int32_t y);

}  // namespace slate::hit
