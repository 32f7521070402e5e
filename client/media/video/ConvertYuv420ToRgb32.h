// 4:2:0 planar YUV (BT.601, limited range) to 32-bit pixels B, G, R, 0, in
// the fixed-point arithmetic the decoders' fallback always used: whole
// groups of 8 pixels a row (the rest of a row is left as it was), the
// destination stride width * 4, and a negative height converting upside
// down (from the last Y and chroma rows upwards).
#pragma once

#include <cstdint>

void ConvertYuv420ToRgb32(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int chromaStride,
                          uint8_t* destination, int width, int height);
