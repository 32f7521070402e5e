#include "desktop/Picture.h"

namespace desktop {

void Picture::Reset(int w, int h, uint32_t rgb) {
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  pixels.resize(size_t(width) * height * 4);
  uint8_t* p = pixels.data();
  for (size_t i = 0, n = size_t(width) * height; i < n; ++i, p += 4) {
    p[0] = uint8_t(rgb);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb >> 16);
    p[3] = 0;
  }
}

uint32_t Picture::At(int x, int y) const {
  const uint8_t* p = Row(y) + size_t(x) * 4;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}  // namespace desktop
