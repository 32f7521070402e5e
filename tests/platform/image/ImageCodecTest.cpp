#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "image/ImageCodec.h"

using namespace image;

namespace {

std::vector<uint8_t> Bands(int w, int h) {
  std::vector<uint8_t> bgr(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &bgr[(size_t(y) * w + x) * 3];
      p[0] = uint8_t(x < w / 2 ? 200 : 20);
      p[1] = uint8_t(y < h / 2 ? 180 : 40);
      p[2] = 90;
    }
  return bgr;
}

double MeanError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / a.size();
}

// The SOF0 frame header's height and width fields.
void PatchJpegSize(std::vector<uint8_t>& jpeg, uint16_t w, uint16_t h) {
  for (size_t i = 0; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = uint8_t(h >> 8), jpeg[i + 6] = uint8_t(h);
      jpeg[i + 7] = uint8_t(w >> 8), jpeg[i + 8] = uint8_t(w);
      return;
    }
  FAIL() << "no frame header";
}

Indexed8 Checker(int w, int h, int colours) {
  Indexed8 p;
  p.width = w, p.height = h, p.colours = colours;
  p.pixels.resize(size_t(w) * h);
  for (int i = 0; i < colours; ++i) p.palette[i] = uint32_t(i * 0x010203) & 0xFFFFFF;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.pixels[size_t(y) * w + x] = uint8_t((x / 3 + y / 2) % colours);
  return p;
}

}  // namespace

TEST(ScreenShareImage, JpegRoundTripKeepsThePictureTopDownAndBottomUp) {
  const int w = 64, h = 48;
  const auto bgr = Bands(w, h);
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(EncodeJpeg(bgr.data(), w, h, w * 3, false, 90, jpeg).ok);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  Bgr24 out;
  ASSERT_TRUE(DecodeJpeg(jpeg, out).ok);
  ASSERT_EQ(out.width, w);
  ASSERT_EQ(out.height, h);
  EXPECT_LT(MeanError(out.pixels, bgr), 4.0);

  // Bottom-up rows come out upright.
  std::vector<uint8_t> flipped(bgr.size());
  for (int y = 0; y < h; ++y)
    std::memcpy(&flipped[size_t(h - 1 - y) * w * 3], &bgr[size_t(y) * w * 3], w * 3);
  ASSERT_TRUE(EncodeJpeg(flipped.data(), w, h, w * 3, true, 90, jpeg).ok);
  ASSERT_TRUE(DecodeJpeg(jpeg, out).ok);
  EXPECT_LT(MeanError(out.pixels, bgr), 4.0);
  // A lower quality gives fewer bytes.
  std::vector<uint8_t> small;
  ASSERT_TRUE(EncodeJpeg(bgr.data(), w, h, w * 3, false, 10, small).ok);
  EXPECT_LT(small.size(), jpeg.size());
}

TEST(ScreenShareImage, GifRoundTripIsExactWithItsPalette) {
  for (int colours : {2, 5, 256}) {
    const Indexed8 in = Checker(37, 19, colours);
    std::vector<uint8_t> gif;
    ASSERT_TRUE(EncodeGif(in, gif).ok) << colours;
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
    Indexed8 out;
    ASSERT_TRUE(DecodeGif(gif, out).ok) << colours;
    ASSERT_EQ(out.width, 37);
    ASSERT_EQ(out.height, 19);
    EXPECT_EQ(out.pixels, in.pixels);
    for (int i = 0; i < colours; ++i) EXPECT_EQ(out.palette[i], in.palette[i]);
  }
  // Indices beyond the palette are held to its last entry.
  Indexed8 wild = Checker(4, 4, 2);
  wild.pixels[0] = 200;
  std::vector<uint8_t> gif;
  ASSERT_TRUE(EncodeGif(wild, gif).ok);
  Indexed8 out;
  ASSERT_TRUE(DecodeGif(gif, out).ok);
  EXPECT_EQ(out.pixels[0], 1);
}

TEST(ScreenShareImage, SizesBeyondTheBoundsAreRefusedBeforeDecoding) {
  struct Case {
    int64_t w, h;
    bool allowed;
  } cases[] = {{16384, 6103, true},  {16385, 10, false}, {10, 16385, false}, {10001, 10000, false},
               {10000, 10000, true}, {0, 10, false},     {-1, 10, false}};
  for (const Case& c : cases) EXPECT_EQ(SizeAllowed(c.w, c.h), c.allowed) << c.w << "x" << c.h;

  const auto bgr = Bands(16, 16);
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(EncodeJpeg(bgr.data(), 16, 16, 48, false, 80, jpeg).ok);
  PatchJpegSize(jpeg, 16385, 16);
  Bgr24 out;
  Result r = DecodeJpeg(jpeg, out);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "picture too large");
  EXPECT_EQ(out.pixels.size(), 0u);

  // A GIF whose screen claims 20000 x 20000.
  Indexed8 small = Checker(4, 4, 2);
  std::vector<uint8_t> gif;
  ASSERT_TRUE(EncodeGif(small, gif).ok);
  gif[6] = 0x20, gif[7] = 0x4E, gif[8] = 0x20, gif[9] = 0x4E;
  Indexed8 indexed;
  r = DecodeGif(gif, indexed);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "picture too large");
}

TEST(ScreenShareImage, TruncatedAndDamagedInputIsAnError) {
  const auto bgr = Bands(32, 32);
  std::vector<uint8_t> jpeg, gif;
  ASSERT_TRUE(EncodeJpeg(bgr.data(), 32, 32, 96, false, 80, jpeg).ok);
  ASSERT_TRUE(EncodeGif(Checker(32, 32, 16), gif).ok);
  for (size_t cut : {size_t(0), size_t(1), size_t(10), jpeg.size() / 2, jpeg.size() - 2}) {
    Bgr24 out;
    EXPECT_FALSE(DecodeJpeg(std::span(jpeg.data(), cut), out).ok) << cut;
  }
  for (size_t cut : {size_t(0), size_t(5), size_t(13), gif.size() / 2, gif.size() - 2}) {
    Indexed8 out;
    EXPECT_FALSE(DecodeGif(std::span(gif.data(), cut), out).ok) << cut;
  }
  std::vector<uint8_t> noise(500);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 131 + 7);
  Bgr24 out;
  EXPECT_FALSE(DecodeJpeg(noise, out).ok);
  Indexed8 indexed;
  EXPECT_FALSE(DecodeGif(noise, indexed).ok);
  EXPECT_FALSE(EncodeJpeg(nullptr, 4, 4, 12, false, 50, jpeg).ok);
  EXPECT_FALSE(EncodeJpeg(bgr.data(), 32, 32, 10, false, 50, jpeg).ok) << "a stride shorter than a row";
}
