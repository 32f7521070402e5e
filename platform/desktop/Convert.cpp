#include "desktop/Convert.h"

#include <algorithm>
#include <cstring>

namespace desktop {
namespace {

constexpr int kCubeLevel[6] = {0, 51, 102, 153, 204, 255};
constexpr int kGreys = 40;
constexpr int GreyValue(int i) { return (i + 1) * 255 / (kGreys + 1); }

std::array<uint32_t, 256> MakePalette() {
  std::array<uint32_t, 256> p{};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p[r * 36 + g * 6 + b] = uint32_t(kCubeLevel[r]) << 16 | uint32_t(kCubeLevel[g]) << 8 | kCubeLevel[b];
  for (int i = 0; i < kGreys; ++i) p[216 + i] = uint32_t(GreyValue(i)) * 0x010101u;
  return p;
}

inline int CubeStep(int v) { return (v * 5 + 127) / 255; }

inline uint8_t Nearest(int r, int g, int b) {
  const int cr = CubeStep(r), cg = CubeStep(g), cb = CubeStep(b);
  const int dr = r - kCubeLevel[cr], dg = g - kCubeLevel[cg], db = b - kCubeLevel[cb];
  const int cubeDistance = dr * dr + dg * dg + db * db;
  // The grey nearest to the mean; greys only win on near-grey colours.
  const int mean = (r + g + b) / 3;
  int gi = (mean * (kGreys + 1) + 127) / 255 - 1;
  if (gi < 0) gi = 0;
  if (gi >= kGreys) gi = kGreys - 1;
  const int gv = GreyValue(gi);
  const int greyDistance = (r - gv) * (r - gv) + (g - gv) * (g - gv) + (b - gv) * (b - gv);
  return greyDistance < cubeDistance ? uint8_t(216 + gi) : uint8_t(cr * 36 + cg * 6 + cb);
}

}  // namespace

bool ToBottomUp24(const Picture& picture, int width, int height, std::span<uint8_t> out) {
  if (width <= 0 || height <= 0) return false;
  const size_t stride = size_t(Stride24(width));
  if (out.size() < stride * height) return false;
  const int w = std::min(width, picture.Empty() ? 0 : picture.width);
  const int h = std::min(height, picture.Empty() ? 0 : picture.height);
  for (int y = 0; y < height; ++y) {
    uint8_t* d = out.data() + size_t(height - 1 - y) * stride;
    if (y >= h) {
      std::memset(d, 0, stride);
      continue;
    }
    const uint8_t* s = picture.Row(y);
    int x = 0;
    for (; x < w; ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
    std::memset(d, 0, stride - size_t(x) * 3);
  }
  return true;
}

const std::array<uint32_t, 256>& Palette8() {
  static const std::array<uint32_t, 256> palette = MakePalette();
  return palette;
}

uint8_t NearestIndex8(uint32_t rgb) {
  return Nearest(int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255);
}

bool ToPaletted8(const Picture& picture, const Rect& area, std::span<uint8_t> out) {
  if (area.Empty() || picture.Empty() || area.x < 0 || area.y < 0 || area.x + area.width > picture.width ||
      area.y + area.height > picture.height)
    return false;
  const size_t stride = size_t(Stride8(area.width));
  if (out.size() < stride * area.height) return false;
  for (int y = 0; y < area.height; ++y) {
    uint8_t* d = out.data() + size_t(area.height - 1 - y) * stride;
    const uint8_t* s = picture.Row(area.y + y) + size_t(area.x) * 4;
    for (int x = 0; x < area.width; ++x, s += 4) d[x] = Nearest(s[2], s[1], s[0]);
    std::memset(d + area.width, 0, stride - area.width);
  }
  return true;
}

}  // namespace desktop
