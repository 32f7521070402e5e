#include "client/media/video/ConvertYuv420ToRgb32.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

// The high 16 bits of (value * 8) times a 16-bit coefficient.
inline int term(int value, int coefficient) { return (value * 8 * coefficient) >> 16; }
inline uint8_t clamp8(int x) { return static_cast<uint8_t>(std::clamp(x, 0, 255)); }

}  // namespace

void ConvertYuv420ToRgb32(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int chromaStride,
                          uint8_t* destination, int width, int height) {
  if (!y || !u || !v || !destination || width <= 0 || height == 0) return;
  const bool flip = height < 0;
  const int rows = std::abs(height);
  const int groups = width / 8;
  for (int row = 0; row < rows; ++row) {
    const int srcRow = flip ? rows - 1 - row : row;
    const int chromaRow = flip ? (rows - 1) / 2 - row / 2 : row / 2;
    const uint8_t* yr = y + std::ptrdiff_t(srcRow) * yStride;
    const uint8_t* ur = u + std::ptrdiff_t(chromaRow) * chromaStride;
    const uint8_t* vr = v + std::ptrdiff_t(chromaRow) * chromaStride;
    uint8_t* out = destination + std::ptrdiff_t(row) * width * 4;
    for (int x = 0; x < groups * 8; ++x) {
      const int yy = std::max(0, int(yr[x]) - 16);
      const int uu = int(ur[x / 2]) - 128;
      const int vv = int(vr[x / 2]) - 128;
      const int luma = term(yy, 9576);
      out[x * 4 + 0] = clamp8(luma + term(uu, 16591));
      out[x * 4 + 1] = clamp8(luma + term(uu, -3218) + term(vv, -6686));
      out[x * 4 + 2] = clamp8(luma + term(vv, 13123));
      out[x * 4 + 3] = 0;
    }
  }
}
