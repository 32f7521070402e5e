#include "client/media/video/BackgroundReplacement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/util/ProgramFolder.h"

namespace background {

Size NetworkInputSize(int width, int height, int target) {
  if (width <= 0 || height <= 0) return {};
  if (height < width) return {target, static_cast<int>(static_cast<double>(height) * target / width)};
  return {static_cast<int>(static_cast<double>(width) * target / height), target};
}

Padding PadTo16(int size) {
  const int pad = (kPadMultiple - size % kPadMultiple) % kPadMultiple;
  return {pad / 2, pad - pad / 2};
}

std::array<StateShape, 4> StateShapes(int paddedWidth, int paddedHeight) {
  constexpr int kChannels[] = {16, 20, 40, 64};
  std::array<StateShape, 4> shapes{};
  for (int i = 0; i < 4; ++i) {
    const int k = 2 << i;
    shapes[i] = {1, kChannels[i], paddedHeight / k, paddedWidth / k};
  }
  return shapes;
}

namespace {
inline float weightOf(float matte) { return std::clamp((matte - 0.3f) * 2.0f, 0.0f, 1.0f); }
inline uint8_t mix(uint8_t backgroundByte, uint8_t pictureByte, float u) {
  const float v = backgroundByte * (1.0f - u) + pictureByte * u;
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}
}  // namespace

uint8_t Blend(uint8_t backgroundByte, uint8_t pictureByte, float matte) {
  return mix(backgroundByte, pictureByte, weightOf(matte));
}

void Composite(uint8_t* picture, const uint8_t* background, const float* matte, size_t matteStride, int width,
               int height) {
  for (int y = 0; y < height; ++y) {
    const float* m = matte + size_t(y) * matteStride;
    uint8_t* p = picture + size_t(y) * width * 3;
    const uint8_t* b = background + size_t(y) * width * 3;
    for (int x = 0; x < width; ++x, p += 3, b += 3) {
      const float u = weightOf(m[x]);
      if (u <= 0.0f) {
        p[0] = b[0], p[1] = b[1], p[2] = b[2];
      } else if (u < 1.0f) {
        p[0] = mix(b[0], p[0], u), p[1] = mix(b[1], p[1], u), p[2] = mix(b[2], p[2], u);
      }  // u = 1 keeps the picture's bytes
    }
  }
}

void ResizeBackground(const BgrPicture& source, int width, int height, std::vector<uint8_t>& out) {
  out.assign(size_t(std::max(width, 0)) * std::max(height, 0) * 3, 0);
  if (source.Empty() || width <= 0 || height <= 0) return;
  const int sw = source.width, sh = source.height;
  const uint8_t* src = source.pixels.data();
  for (int y = 0; y < height; ++y) {
    const double sy = static_cast<double>(y) * sh / height;
    const int y0 = std::min(static_cast<int>(sy), sh - 1), y1 = std::min(y0 + 1, sh - 1);
    const double fy = sy - y0;
    const uint8_t* row0 = src + size_t(y0) * sw * 3;
    const uint8_t* row1 = src + size_t(y1) * sw * 3;
    uint8_t* dst = out.data() + size_t(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const double sx = static_cast<double>(x) * sw / width;
      const int x0 = std::min(static_cast<int>(sx), sw - 1), x1 = std::min(x0 + 1, sw - 1);
      const double fx = sx - x0;
      for (int c = 0; c < 3; ++c) {
        const double top = row0[x0 * 3 + c] * (1 - fx) + row0[x1 * 3 + c] * fx;
        const double bottom = row1[x0 * 3 + c] * (1 - fx) + row1[x1 * 3 + c] * fx;
        dst[x * 3 + c] =
            static_cast<uint8_t>(std::lround(std::clamp(top * (1 - fy) + bottom * fy, 0.0, 255.0)));
      }
    }
  }
}

std::string BackgroundFolder() {
  if (const char* dir = std::getenv("TANDORA_BACKGROUND_DIR"); dir && *dir) return dir;
  return ProgramFolder::ExecutableDirectory() + "/BackgroundImage";
}

}  // namespace background
