// The video code's pure rules as tables: encoder settings, the camera's
// size probing and automatic MJPEG choice, the YUV converter, the banner's
// geometry, the packet pool and the video record.
#include <gtest/gtest.h>

#include <cstring>

#include "client/media/video/BannerSettings.h"
#include "client/media/video/CCaptureGraph.h"
#include "client/media/video/CPacketPool.h"
#include "client/media/video/ConvertYuv420ToRgb32.h"
#include "client/media/video/EncoderSettings.h"
#include "common/records/VideoRecord.h"

using capture::Capability;
using capture::PixelKind;

TEST(EncoderSettings, CameraQuantisersByWidthAndCodecKindByName) {
  struct Case {
    int width, offset;
    Quantisers q;
  };
  for (const Case& c : std::vector<Case>{{352, 0, {21, 23}},
                                         {639, 0, {21, 23}},
                                         {640, 0, {24, 28}},
                                         {720, 0, {24, 28}},
                                         {721, 0, {27, 31}},
                                         {1280, 2, {29, 33}}})
    EXPECT_EQ(CameraQuantisers(c.width, c.offset), c.q) << c.width;
  EXPECT_EQ(CodecKindFromName("MPEG4", 1), codec_kind::kMpeg4);
  EXPECT_EQ(CodecKindFromName("H264", 0), codec_kind::kH264);
  EXPECT_EQ(CodecKindFromName("VP8", 2), 2);
}

TEST(EncoderSettings, ScreenQuantiserByModeRateAndWidth) {
  struct Case {
    int mode, fps, width;
    std::optional<int> q;
  };
  for (const Case& c : std::vector<Case>{{2, 5, 1920, 20},
                                         {2, 6, 1920, 23},
                                         {2, 8, 1920, 23},
                                         {2, 9, 1920, 25},
                                         {2, 15, 1920, 26},
                                         {2, 17, 1920, 27},
                                         {2, 20, 1920, 28},
                                         {2, 21, 1920, 29},
                                         {2, 5, 2560, 29},
                                         {3, 5, 1920, 30},
                                         {4, 25, 1920, 40},
                                         {1, 25, 1920, std::nullopt}})
    EXPECT_EQ(ScreenQuantiser(c.mode, c.fps, c.width), c.q) << c.mode << " " << c.fps << " " << c.width;
}

TEST(EncoderSettings, RecordingPacing) {
  EXPECT_TRUE(RecordingPacingSkips(0, 30000, 25, 8, 10));  // camera: under 32000 µs
  EXPECT_FALSE(RecordingPacingSkips(0, 32000, 25, 8, 10));
  EXPECT_TRUE(RecordingPacingSkips(0, 34000, 20, 7, 10));  // screen: under 35000 µs
  EXPECT_FALSE(RecordingPacingSkips(-1, 1, 25, 8, 10));    // nothing stamped yet
}

TEST(CaptureGraphRules, AutomaticMjpegChoice) {
  struct Case {
    const char* name;
    std::vector<Capability> caps;
    int width, height;
    bool mjpeg;
  };
  const std::vector<Case> cases = {
      {"slow raw, fast MJPEG",
       {{PixelKind::Yuyv, 1920, 1080, 5}, {PixelKind::Mjpeg, 1920, 1080, 30}},
       1920,
       1080,
       true},
      {"raw at 15",
       {{PixelKind::Rgb24, 1920, 1080, 15}, {PixelKind::Mjpeg, 1920, 1080, 30}},
       1920,
       1080,
       false},
      {"no MJPEG at the size",
       {{PixelKind::Yuyv, 1920, 1080, 5}, {PixelKind::Mjpeg, 1280, 720, 30}},
       1920,
       1080,
       false},
      {"MJPEG too slow",
       {{PixelKind::Yuyv, 1920, 1080, 5}, {PixelKind::Mjpeg, 1920, 1080, 10}},
       1920,
       1080,
       false},
      {"below 1920", {{PixelKind::Yuyv, 1280, 720, 5}, {PixelKind::Mjpeg, 1280, 720, 30}}, 1280, 720, false},
      {"no raw at all", {{PixelKind::Mjpeg, 3840, 2160, 30}}, 3840, 2160, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CCaptureGraph::ChooseMjpeg(c.caps, c.width, c.height), c.mjpeg) << c.name;
}

TEST(CaptureGraphRules, ProbingKeepsAnOfferedSizeElseTakesTheFirstOfferedStandardSize) {
  struct Case {
    const char* name;
    std::vector<Capability> caps;
    bool mjpeg;
    int width, height;
    int wantWidth, wantHeight;
  };
  const std::vector<Case> cases = {
      {"offered",
       {{PixelKind::Yuyv, 640, 480, 30}, {PixelKind::Yuyv, 1280, 720, 10}},
       false,
       1280,
       720,
       1280,
       720},
      {"not offered: first in table order",
       {{PixelKind::Yuyv, 1280, 720, 10}, {PixelKind::Yuyv, 640, 480, 30}},
       false,
       1920,
       1080,
       640,
       480},
      {"MJPEG sizes only with MJPEG",
       {{PixelKind::Yuyv, 640, 480, 30}, {PixelKind::Mjpeg, 1920, 1080, 30}},
       true,
       2560,
       1440,
       1920,
       1080},
      {"nothing in the table", {{PixelKind::Yuyv, 800, 600, 30}}, false, 1920, 1080, 1920, 1080},
      {"capabilities unreadable", {}, false, 1920, 1080, 1920, 1080},
  };
  for (const Case& c : cases) {
    auto table = CCaptureGraph::StandardSizes();
    int w = c.width, h = c.height;
    CCaptureGraph::ProbeSizes(table, c.caps, c.mjpeg, &w, &h);
    EXPECT_EQ(w, c.wantWidth) << c.name;
    EXPECT_EQ(h, c.wantHeight) << c.name;
  }
}

TEST(ConvertYuv420ToRgb32, FixedPointColoursGroupsOfEightAndUpsideDown) {
  struct Case {
    uint8_t y, u, v;
    uint8_t b, g, r;
  };
  const std::vector<Case> cases = {
      {16, 128, 128, 0, 0, 0},  {235, 128, 128, 255, 255, 255}, {128, 128, 128, 130, 130, 130},
      {81, 90, 240, 0, 0, 254}, {145, 54, 34, 0, 255, 0},       {41, 240, 110, 255, 0, 0},
      {0, 0, 0, 0, 154, 0},     {255, 255, 255, 255, 125, 255}, {200, 30, 220, 16, 177, 255},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> y(8 * 2, c.y), u(4, c.u), v(4, c.v), out(8 * 2 * 4, 0x77);
    ConvertYuv420ToRgb32(y.data(), 8, u.data(), v.data(), 4, out.data(), 8, 2);
    EXPECT_EQ(out[0], c.b) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    EXPECT_EQ(out[1], c.g) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    EXPECT_EQ(out[2], c.r) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    EXPECT_EQ(out[3], 0);
  }
  // Width 12: 8 pixels a row are converted, the last 4 stay as they were.
  {
    std::vector<uint8_t> y(12 * 2, 235), u(6 * 1, 128), v(6 * 1, 128), out(12 * 2 * 4, 0x77);
    ConvertYuv420ToRgb32(y.data(), 12, u.data(), v.data(), 6, out.data(), 12, 2);
    EXPECT_EQ(out[7 * 4], 255);
    EXPECT_EQ(out[8 * 4], 0x77);
    EXPECT_EQ(out[(12 + 11) * 4 + 2], 0x77);
  }
  // Negative height: the first output row is the picture's last row.
  {
    std::vector<uint8_t> y(8 * 4, 16), u(4 * 2, 128), v(4 * 2, 128), out(8 * 4 * 4, 0);
    std::memset(y.data() + 3 * 8, 235, 8);  // last row white
    ConvertYuv420ToRgb32(y.data(), 8, u.data(), v.data(), 4, out.data(), 8, -4);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[3 * 8 * 4], 0);
  }
}

TEST(BannerGeometry, FontBandScrollStepAndWrap) {
  BannerSettings s;
  s.shown = true;
  s.speed = 3;
  BannerLayout l = LayoutBanner(640, 480, s, 0, 100);
  EXPECT_NEAR(l.fontPixels, 34.2857, 1e-3);
  EXPECT_TRUE(l.fillBand);
  EXPECT_EQ(l.bandY, 432);
  EXPECT_EQ(l.bandHeight, 48);
  EXPECT_DOUBLE_EQ(l.text.y, 432);
  EXPECT_EQ(l.align, render::Align::Center);

  struct Step {
    int width, speed, step;
  };
  for (const Step& c : std::vector<Step>{{640, 3, 6}, {352, 1, 1}, {300, 3, 0}}) {
    s.scrolling = true;
    s.speed = c.speed;
    const BannerLayout m = LayoutBanner(c.width, 288, s, 100, 50);
    EXPECT_EQ(m.scrollPosition, 100 - c.step) << c.width;
    EXPECT_EQ(m.align, render::Align::Near);
    EXPECT_DOUBLE_EQ(m.text.width, c.width + 3000.0);
  }
  // 200 pixels of text on a 640-wide picture: down to -200, then back to 640.
  s.speed = 1;
  int pos = 640, lowest = 640, wraps = 0;
  for (int i = 0; i < 900; ++i) {
    const BannerLayout m = LayoutBanner(640, 480, s, pos, 200);
    if (m.scrollPosition == 640) ++wraps;
    pos = m.scrollPosition;
    lowest = std::min(lowest, int(m.text.x));
  }
  EXPECT_GE(lowest, -200);
  EXPECT_EQ(wraps, 2);

  // Transparent: no band; at the top: the band from y = -2, the text at 2.
  s.scrolling = false;
  s.transparent = true;
  EXPECT_FALSE(LayoutBanner(640, 480, s, 0, 10).fillBand);
  s.transparent = false;
  s.atBottom = false;
  l = LayoutBanner(640, 480, s, 0, 10);
  EXPECT_EQ(l.bandY, -2);
  EXPECT_DOUBLE_EQ(l.text.y, 2);
  s.alignment = 2;
  EXPECT_EQ(LayoutBanner(640, 480, s, 0, 10).align, render::Align::Far);
  EXPECT_EQ(ColourRefToArgb(0x00332211), 0xFF112233u);
}

TEST(PacketPool, PayloadIsPaddedGrownAndReused) {
  CPacketPool pool;
  const std::vector<uint8_t> a(100, 0xAB);
  auto p = pool.Take(a.data(), int(a.size()));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->size, 100);
  EXPECT_EQ(p->capacity, 356);
  for (int i = 0; i < MediaPacket::kPadding; ++i) ASSERT_EQ(p->data[100 + i], 0);
  uint8_t* buffer = p->data;
  std::memcpy(p->sender, "alice", 5);
  pool.GiveBack(std::move(p));
  EXPECT_EQ(pool.FreeCount(), 1u);
  // A smaller payload reuses the buffer; the sender text was cleared.
  auto q = pool.Take(a.data(), 50);
  EXPECT_EQ(q->data, buffer);
  EXPECT_EQ(q->sender[0], 0);
  EXPECT_EQ(q->data[50], 0);
  // A larger one grows it to size + 256.
  const std::vector<uint8_t> b(1000, 1);
  pool.GiveBack(std::move(q));
  auto r = pool.Take(b.data(), 1000);
  EXPECT_EQ(r->capacity, 1256);
  pool.GiveBack(std::move(r));
  pool.Clear();
  EXPECT_EQ(pool.FreeCount(), 0u);
}

TEST(VideoRecord, HeaderFieldsBothWaysAndShortRecordsRefused) {
  const std::vector<uint8_t> payload = {1, 2, 3, 4};
  const auto r = MakeVideoRecord("alice", 77, true, payload, 1280);
  ASSERT_EQ(r.size(), 44u);
  EXPECT_EQ(r[0], 3);
  EXPECT_EQ(r[1], 1);
  EXPECT_EQ(r[2], 1);
  EXPECT_EQ(r[3], 1);
  const auto v = ReadVideoRecord(r);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->publisher, "alice");
  EXPECT_EQ(v->sequence, 77);
  EXPECT_EQ(v->keyFrame, 1);
  EXPECT_EQ(std::vector<uint8_t>(v->payload.begin(), v->payload.end()), payload);
  EXPECT_FALSE(ReadVideoRecord(std::span(r).first(39)));
  auto audio = r;
  audio[1] = 4;
  EXPECT_FALSE(ReadVideoRecord(audio));
}
