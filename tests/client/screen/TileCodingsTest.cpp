#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "client/screen/CScreenTileCoder.h"
#include "client/screen/TileCodings.h"
#include "desktop/Convert.h"

using namespace screen;

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// A desktop-like picture: flat areas, a few lines of "text", a gradient.
desktop::Picture Desktop(int w, int h, int seed) {
  desktop::Picture p;
  p.Reset(w, h, 0x3A6EA5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* d = p.Row(y) + x * 4;
      if (y > h / 3 && y < h / 2 && (x / 3 + y / 2 + seed) % 7 == 0) d[0] = d[1] = d[2] = 0;
      if (y > 2 * h / 3) d[0] = uint8_t(x), d[1] = uint8_t(y), d[2] = 0x80;
    }
  return p;
}

desktop::Picture Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  desktop::Picture p;
  p.Reset(w, h);
  for (auto& b : p.pixels) b = uint8_t(rng());
  return p;
}

class Sink : public ScreenTileSink {
 public:
  bool connected = true;
  struct Record {
    std::string header;
    bool last;
    uint8_t argument;
    std::vector<uint8_t> coded;
  };
  std::vector<Record> records;
  bool ScreenConnected() override { return connected; }
  bool SendTile(std::span<const uint8_t, 81> header, bool last, uint8_t argument,
                std::span<const uint8_t> coded) override {
    records.push_back(
        {reinterpret_cast<const char*>(header.data()), last, argument, {coded.begin(), coded.end()}});
    return true;
  }
};

}  // namespace

TEST(ScreenShareTiles, HuffmanOfOneRepeatedByteIsOneInnerNodeAndZeroBits) {
  const std::vector<uint8_t> data(100, 0x41);
  std::vector<uint8_t> block;
  HuffmanEncode(data, block);
  EXPECT_EQ(U32(block, 0), 100u);
  ASSERT_EQ(U16(block, 4), 3u);
  EXPECT_EQ(U16(block, 6), 1000u);
  EXPECT_EQ(U16(block, 8), 0x41u) << "first child: the byte";
  EXPECT_EQ(U16(block, 10), 256u) << "second child: the placeholder";
  // 100 zero bits: four words.
  ASSERT_EQ(block.size(), 6u + 6 + 16);
  for (size_t i = 12; i < block.size(); ++i) EXPECT_EQ(block[i], 0);
  EXPECT_EQ(HuffmanCodedSize(data), block.size());
  std::vector<uint8_t> back;
  ASSERT_TRUE(HuffmanDecode(block, back, 100));
  EXPECT_EQ(back, data);
  EXPECT_FALSE(HuffmanDecode(block, back, 99)) << "longer than allowed";
}

TEST(ScreenShareTiles, HuffmanBitsGoMostSignificantFirstAndTheTreeEndsInTheRoot) {
  // Counts a:3 b:1 c:1 give b and c the longer codes.
  const std::vector<uint8_t> data = {'a', 'b', 'a', 'c', 'a'};
  std::vector<uint8_t> block;
  HuffmanEncode(data, block);
  ASSERT_EQ(U16(block, 4), 6u);
  EXPECT_EQ(U16(block, 6 + 2 * 3), 1001u) << "the root is the last triple";
  EXPECT_EQ(HuffmanCodedSize(data), block.size());
  std::vector<uint8_t> back;
  ASSERT_TRUE(HuffmanDecode(block, back, 5));
  EXPECT_EQ(back, data);
  // 7 bits in all: the word's low 25 bits are unused and zero.
  EXPECT_EQ(U32(block, block.size() - 4) & 0x01FFFFFFu, 0u);
}

TEST(ScreenShareTiles, RunLengthSplitsLongRunsAndCodesLiterals) {
  std::vector<uint8_t> data(2000, 7);
  std::vector<uint8_t> block;
  RunLengthEncode(data, block);
  EXPECT_EQ(U32(block, 0), 2000u);
  // Two 19-bit runs, 1023 then 977: 38 bits in two words.
  ASSERT_EQ(block.size(), 4u + 8);
  const uint64_t bits = uint64_t(U32(block, 4)) << 32 | U32(block, 8);
  EXPECT_EQ(bits >> 45, (uint64_t(1023) << 8) | 7);
  EXPECT_EQ((bits >> 26) & 0x7FFFF, (uint64_t(977) << 8) | 7);
  std::vector<uint8_t> back;
  ASSERT_TRUE(RunLengthDecode(block, back, 2000));
  EXPECT_EQ(back, data);

  const std::vector<uint8_t> literals = {1, 2, 3};
  RunLengthEncode(literals, block);
  ASSERT_EQ(block.size(), 8u);
  EXPECT_EQ(U32(block, 4) >> 5, (0x101u << 18) | (0x102u << 9) | 0x103u);
}

TEST(ScreenShareTiles, DamagedBlocksAreRefused) {
  std::vector<uint8_t> block, out;
  HuffmanEncode(std::vector<uint8_t>(50, 9), block);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"short head", [](auto& b) { b.resize(5); }},
      {"tree beyond the block", [](auto& b) { b[4] = 0xFF; }},
      {"tree not in triples", [](auto& b) { b[4] = 4; }},
      {"child that names no node", [](auto& b) { b[8] = 0xD0, b[9] = 0x07; }},
      {"bits run out", [](auto& b) { b.resize(b.size() - 4); }},
      {"placeholder in the data", [](auto& b) { std::memset(&b[12], 0xFF, b.size() - 12); }},
  };
  for (const Case& c : cases) {
    auto b = block;
    c.damage(b);
    EXPECT_FALSE(HuffmanDecode(b, out, 1000)) << c.what;
  }
  RunLengthEncode(std::vector<uint8_t>(50, 9), block);
  auto b = block;
  b.resize(6);
  EXPECT_FALSE(RunLengthDecode(b, out, 1000)) << "bits run out";
  b = block;
  b[0] = 40;  // fewer bytes than the run gives
  EXPECT_FALSE(RunLengthDecode(b, out, 1000));
  EXPECT_FALSE(RunLengthDecode(block, out, 49)) << "longer than allowed";
}

TEST(ScreenShareTiles, GridOfA1080pScreenAndItsFirstSweep) {
  Sink sink;
  CScreenTileCoder coder(nullptr, sink, 1920, 1080);
  EXPECT_EQ(coder.TileCount(), 32);
  EXPECT_EQ(coder.TileWidth(), 240);
  EXPECT_EQ(coder.TileHeight(), 270);
  EXPECT_EQ(coder.DibSize(), 65864u);
  EXPECT_EQ(coder.Mode(), 14);
  desktop::Picture screen = Desktop(1920, 1080, 0);
  coder.SetPictureSourceForTesting([&](desktop::Picture& p) {
    p = screen;
    return true;
  });
  coder.SetMode(12);
  ASSERT_EQ(coder.SendChangedTiles(1), 32);
  ASSERT_EQ(sink.records.size(), 32u);
  for (size_t i = 0; i < 32; ++i) {
    EXPECT_EQ(sink.records[i].last, i == 31);
    EXPECT_EQ(sink.records[i].argument, 1);
  }
  // Column by column, top to bottom.
  EXPECT_EQ(sink.records[1].header, "1;0;1;0;65864;" + std::to_string(sink.records[1].coded.size()) + ";");
  EXPECT_EQ(sink.records[4].header.substr(0, 6), "1;1;0;");

  // Unchanged: nothing; one changed tile: one record, the last.
  sink.records.clear();
  EXPECT_EQ(coder.SendChangedTiles(0), 0);
  screen.Row(300)[250 * 4] ^= 0xFF;
  ASSERT_EQ(coder.SendChangedTiles(0), 1);
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_TRUE(sink.records[0].last);
  EXPECT_EQ(sink.records[0].header.substr(0, 6), "1;1;1;");

  // Without a screen connection: 1, nothing grabbed or sent.
  sink.records.clear();
  sink.connected = false;
  screen.Row(10)[10] ^= 0xFF;
  EXPECT_EQ(coder.SendChangedTiles(0), 1);
  EXPECT_TRUE(sink.records.empty());
  sink.connected = true;
  EXPECT_EQ(coder.SendChangedTiles(0), 1) << "the change is still found later";
}

TEST(ScreenShareTiles, LosslessModesRoundTripOnScreenTilesAndNoise) {
  for (bool noise : {false, true}) {
    Sink sink;
    CScreenTileCoder coder(nullptr, sink, 640, 360);
    desktop::Picture picture = noise ? Noise(640, 360, 5) : Desktop(640, 360, 3);
    for (int mode : {0, 11, 12, 13}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << (noise ? " noise" : " screen"));
      std::vector<uint8_t> dib(CScreenTileCoder::kHeaderSize + desktop::Stride8(80) * 90);
      ASSERT_TRUE(desktop::ToPaletted8(picture, {80, 90, 80, 90}, std::span(dib).subspan(1064)));
      std::vector<uint8_t> coded, back;
      int passes = -1;
      ASSERT_TRUE(CScreenTileCoder::CodeTile(mode, 60, dib, coded, passes));
      ASSERT_TRUE(CScreenTileCoder::DecodeTile(mode, passes, coded, back, dib.size()));
      EXPECT_EQ(back, dib);
      if (mode == 11 && noise) {
        EXPECT_LE(passes, 1) << "noise does not shrink twice";
      }
      if (mode == 11 && !noise) {
        EXPECT_GE(passes, 1);
      }
      if (!noise && mode != 0) {
        EXPECT_LT(coded.size(), dib.size());
      }
    }
  }
}

TEST(ScreenShareTiles, PictureModesGrowTheirOutputAndDecode) {
  // Noise in GIF codes larger than its DIB + 1536; the output grows
  // instead of overrunning.
  const desktop::Picture picture = Noise(240, 270, 11);
  std::vector<uint8_t> dib(65864);
  ASSERT_TRUE(desktop::ToPaletted8(picture, {0, 0, 240, 270}, std::span(dib).subspan(1064)));
  for (int mode : {10, 14}) {
    Sink sink;
    CScreenTileCoder coder(nullptr, sink, 1920, 1080);
    coder.SetMode(mode);
    coder.SetPictureSourceForTesting([&](desktop::Picture& p) {
      p.Reset(1920, 1080);
      for (int y = 0; y < 270; ++y) std::memcpy(p.Row(y), picture.Row(y), 240 * 4);
      return true;
    });
    ASSERT_EQ(coder.SendChangedTiles(0), 32);
    const auto& first = sink.records.front();
    if (mode == 14) {
      EXPECT_GT(first.coded.size(), 65864u + 1536) << "GIF of noise";
    }
    std::vector<uint8_t> back;
    ASSERT_TRUE(CScreenTileCoder::DecodeTile(mode, 1, first.coded, back, 1 << 20)) << mode;
    if (mode == 14) {
      // Indices and palette survive: the pixels equal the DIB's.
      std::vector<uint8_t> tile(65864);
      ASSERT_TRUE(desktop::ToPaletted8(picture, {0, 0, 240, 270}, std::span(tile).subspan(1064)));
      EXPECT_TRUE(std::equal(back.begin() + 1064, back.end(), tile.begin() + 1064));
    }
  }
  EXPECT_FALSE(CScreenTileCoder::DecodeTile(10, 1, std::vector<uint8_t>(10, 1), dib, 1 << 20));
  EXPECT_FALSE(CScreenTileCoder::DecodeTile(14, 1, std::vector<uint8_t>(10, 1), dib, 1 << 20));
}
