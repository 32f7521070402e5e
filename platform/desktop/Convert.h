// The grabbed BGRX pictures in the forms the screen coders take: 24-bit
// rows written bottom-up (the first row is the bottom screen row) with rows
// padded to four bytes, and 8-bit paletted rows, bottom-up, on a fixed
// palette (a 6 x 6 x 6 colour cube then 40 greys).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "desktop/Picture.h"

namespace desktop {

// Bytes of one 24-bit row: ((width * 3 + 3) / 4) * 4.
constexpr int Stride24(int width) { return ((width * 3 + 3) / 4) * 4; }
// Bytes of one 8-bit row: ((width + 3) / 4) * 4.
constexpr int Stride8(int width) { return ((width + 3) / 4) * 4; }

// The picture's top-left width x height (the picture's own size where it
// is smaller; the rest black) as 24-bit bottom-up rows into `out`, which
// holds Stride24(width) * height bytes; false when it is smaller.
bool ToBottomUp24(const Picture& picture, int width, int height, std::span<uint8_t> out);

// The palette as RGBQUADs (blue, green, red, 0): entries 0..215 the cube
// (index = r6 * 36 + g6 * 6 + b6), 216..255 greys from dark to light.
const std::array<uint32_t, 256>& Palette8();
// The palette index nearest to a colour (0x00RRGGBB).
uint8_t NearestIndex8(uint32_t rgb);
// `area` of the picture as 8-bit bottom-up rows into `out`
// (Stride8(area.width) * area.height bytes); false when it is smaller or
// the area leaves the picture.
bool ToPaletted8(const Picture& picture, const Rect& area, std::span<uint8_t> out);

}  // namespace desktop
