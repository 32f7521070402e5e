// What a grab of the X screen returns: 32-bit pixels in the server's
// order (blue, green, red, unused), top row first, and the rectangles and
// points the grabs speak in (root-window pixels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace desktop {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Rect&) const = default;
};

// BGRX, top-down; stride = width * 4 (no padding).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;

  int Stride() const { return width * 4; }
  bool Empty() const { return width <= 0 || height <= 0 || pixels.size() < size_t(width) * height * 4; }
  // Sized to width x height and filled with one colour (0x00RRGGBB).
  void Reset(int w, int h, uint32_t rgb = 0);
  uint8_t* Row(int y) { return pixels.data() + size_t(y) * Stride(); }
  const uint8_t* Row(int y) const { return pixels.data() + size_t(y) * Stride(); }
  // 0x00RRGGBB of one pixel (no bounds check beyond the caller's).
  uint32_t At(int x, int y) const;
};

}  // namespace desktop
