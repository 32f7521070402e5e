// The client's one JPEG and GIF layer, without Qt: JPEG through
// libturbojpeg (a quality, 4:2:0) and GIF through giflib (at most 256
// colours), both ways, in memory. Decoders read the size from the header
// and refuse a picture above 16384 pixels a side or 100 million pixels
// before they allocate anything; truncated or damaged input is an error,
// never a crash.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace image {

inline constexpr int kMaxSide = 16384;
inline constexpr int64_t kMaxPixels = 100'000'000;

// 24-bit pixels, blue, green, red, top row first, rows `stride` bytes
// apart (at least width * 3).
struct Bgr24 {
  int width = 0, height = 0, stride = 0;
  std::vector<uint8_t> pixels;
};

// 8-bit paletted pixels, top row first, rows `width` bytes (no padding);
// palette entries 0x00RRGGBB; `colours` of them are used (1..256).
struct Indexed8 {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::array<uint32_t, 256> palette{};
  int colours = 256;
};

struct Result {
  bool ok = false;
  std::string error;  // why not, for the log
};

// True when a picture of this size may be decoded (the refusal rule).
bool SizeAllowed(int64_t width, int64_t height);

// --- JPEG
// `quality` 1..100 (clamped). `bottomUp`: the rows are stored bottom row
// first. Output grows as needed.
Result EncodeJpeg(const uint8_t* bgr, int width, int height, int stride, bool bottomUp, int quality,
                  std::vector<uint8_t>& out);
Result DecodeJpeg(std::span<const uint8_t> data, Bgr24& out);
// The size from the header alone; null when it cannot be read.
std::optional<std::array<int, 2>> JpegSize(std::span<const uint8_t> data);

// --- GIF (one picture; further frames are ignored)
Result EncodeGif(const Indexed8& picture, std::vector<uint8_t>& out);
// `bottomUp` as for JPEG; rows `stride` bytes apart; palette RGBQUADs or
// 0x00RRGGBB (the same bytes little-endian).
Result EncodeGif(const uint8_t* indices, int width, int height, int stride, bool bottomUp,
                 std::span<const uint32_t> palette, std::vector<uint8_t>& out);
Result DecodeGif(std::span<const uint8_t> data, Indexed8& out);

}  // namespace image
