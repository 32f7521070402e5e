// The arithmetic of the camera's background replacement, apart from the
// network that makes the matte: the network's input size and padding, the
// recurrent states' shapes, the background picture resized to the camera's,
// and the blend of background and picture by the matte. CFrameGrabber runs
// them per picture; they are pure so that tests can check them by table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace background {

// A 24-bit BGR picture, top row first, rows of width x 3 bytes.
struct BgrPicture {
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
  bool Empty() const { return width <= 0 || height <= 0 || pixels.size() != size_t(width) * height * 3; }
};

// Reads a picture file as BGR24: false when it cannot be read. The engine
// links no image library of the window's; the program installs one.
using PictureLoader = std::function<bool(const std::string& path, BgrPicture& out)>;

// The long side of the network's input.
constexpr int kTargetSize = 256;
// The network's sizes are multiples of this; the padding's grey.
constexpr int kPadMultiple = 16;
constexpr double kPadValue = 114.0;

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The picture at the network's input: its longer side `target`, the other
// in proportion (truncated).
Size NetworkInputSize(int width, int height, int target = kTargetSize);

// Padding of one dimension to the next multiple of 16: `before` then
// `after`.
struct Padding {
  int before = 0;
  int after = 0;
  bool operator==(const Padding&) const = default;
};
Padding PadTo16(int size);

// The four recurrent states of a padded input of width x height, as NCHW
// shapes (1, channels, height / k, width / k): 16, 20, 40, 64 channels at
// 1/2, 1/4, 1/8, 1/16.
using StateShape = std::array<int, 4>;
std::array<StateShape, 4> StateShapes(int paddedWidth, int paddedHeight);

// The blend of one byte: u = (matte - 0.3) x 2 within 0..1, the integer
// part of background x (1 - u) + picture x u.
uint8_t Blend(uint8_t backgroundByte, uint8_t pictureByte, float matte);
// Blend over a whole picture: `picture` and `background` BGR24 of width x
// height, `matte` one float per pixel, rows of `matteStride` floats.
void Composite(uint8_t* picture, const uint8_t* background, const float* matte, size_t matteStride, int width,
               int height);

// `source` resized to width x height: destination (x, y) samples the source
// at (x * source width / width, y * source height / height), each byte the
// bilinear mix of the four neighbours (right and lower ones clamped to the
// last column and row), rounded to nearest.
void ResizeBackground(const BgrPicture& source, int width, int height, std::vector<uint8_t>& out);

// The folder of the shipped pictures and of the model: TANDORA_BACKGROUND_DIR
// when set, else "BackgroundImage" beside the executable.
std::string BackgroundFolder();
// The model file in that folder.
constexpr const char* kModelFile = "bg.onnx";

}  // namespace background
