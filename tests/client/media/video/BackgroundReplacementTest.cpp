// The camera's background replacement: its arithmetic by table, and the
// grabber with the small models the build makes (person.onnx: a matte of
// max(G - B, 0), states that count the pictures; broken ones beside it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VideoTestSupport.h"
#include "client/media/video/BackgroundReplacement.h"
#include "client/media/video/BannerSettings.h"
#include "client/media/video/CFrameGrabber.h"
#include "support/BuildPath.h"

using background::BgrPicture;

namespace {

std::string model(const char* name) { return std::string(BACKGROUND_MODELS) + "/" + name; }

BgrPicture solid(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  BgrPicture p{std::vector<uint8_t>(size_t(w) * h * 3), w, h};
  for (size_t i = 0; i < p.pixels.size(); i += 3) {
    p.pixels[i] = b;
    p.pixels[i + 1] = g;
    p.pixels[i + 2] = r;
  }
  return p;
}

// Green on the left `greenColumns`, blue on the rest.
std::vector<uint8_t> greenAndBlue(int w, int h, int greenColumns) {
  std::vector<uint8_t> p(size_t(w) * h * 3, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[(size_t(y) * w + x) * 3 + (x < greenColumns ? 1 : 0)] = 255;
  return p;
}

struct Pixel {
  int b, g, r;
  bool operator==(const Pixel&) const = default;
};
Pixel at(const std::vector<uint8_t>& p, int w, int x, int y) {
  const size_t i = (size_t(y) * w + x) * 3;
  return {p[i], p[i + 1], p[i + 2]};
}
std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.b << "," << p.g << "," << p.r << ")";
}

constexpr Pixel kGreen{0, 255, 0}, kBlue{255, 0, 0}, kRed{0, 0, 255};

}  // namespace

TEST(VirtualBackgroundMath, NetworkInputSizesAndPadding) {
  struct Case {
    int w, h;
    background::Size in;
    background::Padding horizontal, vertical;
  } cases[] = {
      {640, 480, {256, 192}, {0, 0}, {0, 0}}, {1280, 720, {256, 144}, {0, 0}, {0, 0}},
      {352, 288, {256, 209}, {0, 0}, {7, 8}}, {480, 640, {192, 256}, {0, 0}, {0, 0}},
      {300, 300, {256, 256}, {0, 0}, {0, 0}}, {1000, 10, {256, 2}, {0, 0}, {7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const background::Size in = background::NetworkInputSize(c.w, c.h);
    EXPECT_EQ(in, c.in);
    EXPECT_EQ(background::PadTo16(in.width), c.horizontal);
    EXPECT_EQ(background::PadTo16(in.height), c.vertical);
  }
  EXPECT_EQ(background::NetworkInputSize(0, 480), background::Size{});
}

TEST(VirtualBackgroundMath, StateShapesOfA256By192Input) {
  const auto shapes = background::StateShapes(256, 192);
  EXPECT_EQ(shapes[0], (background::StateShape{1, 16, 96, 128}));
  EXPECT_EQ(shapes[1], (background::StateShape{1, 20, 48, 64}));
  EXPECT_EQ(shapes[2], (background::StateShape{1, 40, 24, 32}));
  EXPECT_EQ(shapes[3], (background::StateShape{1, 64, 12, 16}));
}

TEST(VirtualBackgroundMath, MatteGivesBackgroundHalfMixOrPicture) {
  struct Case {
    float matte;
    uint8_t background, picture, expected;
  } cases[] = {
      {0.3f, 40, 240, 40},  {0.55f, 40, 240, 140}, {0.8f, 40, 240, 240}, {0.0f, 40, 240, 40},
      {1.0f, 40, 240, 240}, {0.55f, 0, 201, 100},  {0.675f, 0, 101, 75},  // the integer part, not rounded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.matte);
    EXPECT_EQ(background::Blend(c.background, c.picture, c.matte), c.expected);
    // The whole-picture blend gives the same bytes, in all three channels.
    uint8_t picture[3] = {c.picture, c.picture, c.picture};
    const uint8_t bg[3] = {c.background, c.background, c.background};
    background::Composite(picture, bg, &c.matte, 1, 1, 1);
    EXPECT_EQ(picture[0], c.expected);
    EXPECT_EQ(picture[2], c.expected);
  }
}

TEST(VirtualBackgroundMath, ResizeBackgroundSamplesBilinearly) {
  // One channel's values, the same in all three.
  struct Case {
    int sw, sh;
    std::vector<int> source;
    int w, h;
    std::vector<int> expected;
  } cases[] = {
      // Same size: a copy.
      {2, 2, {10, 20, 30, 40}, 2, 2, {10, 20, 30, 40}},
      // 2 to 4 across: 0, 0.5, 1, 1.5 (the right neighbour clamped).
      {2, 1, {0, 100}, 4, 1, {0, 50, 100, 100}},
      // 2 x 2 to 3 x 3: points at 0, 2/3, 4/3 in both directions.
      {2, 2, {0, 90, 90, 180}, 3, 3, {0, 60, 90, 60, 120, 150, 90, 150, 180}},
      // Down: 4 to 2 takes columns 0 and 2.
      {4, 1, {10, 20, 30, 40}, 2, 1, {10, 30}},
      // Rounded to nearest: 1/3 of the way from 0 to 1 is 0.33, from 0 to 2 is 0.67.
      {2, 1, {0, 2}, 3, 1, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.w) + "x" +
                 std::to_string(c.h));
    BgrPicture source{{}, c.sw, c.sh};
    for (int v : c.source)
      for (int k = 0; k < 3; ++k) source.pixels.push_back(uint8_t(v + k));
    std::vector<uint8_t> out;
    background::ResizeBackground(source, c.w, c.h, out);
    ASSERT_EQ(out.size(), size_t(c.w) * c.h * 3);
    for (size_t i = 0; i < c.expected.size(); ++i)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(out[i * 3 + k], c.expected[i] + k) << "pixel " << i;
  }
}

class VirtualBackgroundGrabber : public ::testing::Test {
 protected:
  void SetUp() override {
    grabber.SetHost(&host);
    grabber.SetModelPath(model("person.onnx"));
  }

  videotest::FakeHost host;
  CFrameGrabber grabber;
};

TEST_F(VirtualBackgroundGrabber, PersonKeptAndBlueReplaced) {
  ASSERT_TRUE(grabber.InitHumanSegModel());
  grabber.SetBackgroundImage(solid(8, 8, 0, 0, 255));
  const int w = 640, h = 480;
  std::vector<uint8_t> picture = greenAndBlue(w, h, 320);
  grabber.ReplaceBackground(picture.data(), w, h, 256);
  EXPECT_EQ(at(picture, w, 100, 240), kGreen);
  EXPECT_EQ(at(picture, w, 600, 240), kRed);
  EXPECT_EQ(at(picture, w, 10, 10), kGreen);
  // Clearing the background leaves the pictures alone.
  grabber.SetBackgroundImage({});
  std::vector<uint8_t> again = greenAndBlue(w, h, 320);
  grabber.ReplaceBackground(again.data(), w, h, 256);
  EXPECT_EQ(again, greenAndBlue(w, h, 320));
}

TEST_F(VirtualBackgroundGrabber, StatesCountPicturesAndOutliveASizeChangeThatFitsThem) {
  ASSERT_TRUE(grabber.InitHumanSegModel());
  EXPECT_TRUE(grabber.RecurrentStates().empty());  // made with the first picture
  grabber.SetBackgroundImage(solid(4, 4, 0, 0, 255));
  auto run = [this](int w, int h) {
    std::vector<uint8_t> p = greenAndBlue(w, h, w / 2);
    grabber.ReplaceBackground(p.data(), w, h, 256);
  };
  for (int i = 0; i < 5; ++i) run(640, 480);
  auto states = grabber.RecurrentStates();
  ASSERT_EQ(states.size(), 4u);
  const std::array<int, 4> shapes[] = {{1, 16, 96, 128}, {1, 20, 48, 64}, {1, 40, 24, 32}, {1, 64, 12, 16}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(states[i].shape, shapes[i]);
    EXPECT_FLOAT_EQ(states[i].first, 5.0f);
  }
  // 320 x 240 pads to the same 256 x 192: the states go on.
  run(320, 240);
  states = grabber.RecurrentStates();
  EXPECT_FLOAT_EQ(states[0].first, 6.0f);
  // 1280 x 720 is 256 x 144 at the input: states of that shape start again.
  run(1280, 720);
  states = grabber.RecurrentStates();
  EXPECT_EQ(states[0].shape, (std::array<int, 4>{1, 16, 72, 128}));
  EXPECT_FLOAT_EQ(states[0].first, 1.0f);
}

TEST_F(VirtualBackgroundGrabber, BrokenModelsLeaveReplacementOffAfterOneTry) {
  struct Case {
    const char* file;
    bool box;  // the loading threw: the user is told
  } cases[] = {{"missing.onnx", false},
               {"renamed-blob.onnx", false},
               {"wrong-state.onnx", false},
               {"truncated.onnx", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    videotest::FakeHost h;
    CFrameGrabber g;
    g.SetHost(&h);
    g.SetModelPath(model(c.file));
    g.SetPictureLoader([](const std::string&, BgrPicture& out) {
      out = solid(2, 2, 0, 0, 255);
      return true;
    });
    BannerSnapshot banner;
    BannerSettings s;
    s.backgroundReplacement = true;
    s.backgroundPath = "red.png";
    banner.Publish(s);
    g.SetBanner(&banner);
    const int w = 64, hgt = 48;
    const std::vector<uint8_t> original = greenAndBlue(w, hgt, 32);
    g.Configure(false);
    g.ReadFormat(w, hgt, 3);
    g.OnSample({original.data(), original.size(), capture::PixelKind::Bgr24, w, hgt, false, 0});
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) {
      std::vector<uint8_t> picture = original;
      ASSERT_NE(g.DrawOverlay(picture.data()), nullptr);
      EXPECT_EQ(picture, original);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (size_t p = out.find("[dnn]"); p != std::string::npos; p = out.find("[dnn]", p + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << out;
    EXPECT_TRUE(g.ModelTried());
    EXPECT_FALSE(g.ModelLoaded());
    const auto boxes = h.Boxes();
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].first, "InitHumanSegModel 异常");
      EXPECT_FALSE(boxes[0].second.empty());
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
}

// The overlay step as the send thread runs it: the model made once, the
// remembered background loaded when the grabber has none, the mirrored
// picture replaced.
TEST_F(VirtualBackgroundGrabber, OverlayStepWithMirrorAndRememberedBackground) {
  int loads = 0;
  grabber.SetPictureLoader([&loads](const std::string& path, BgrPicture& out) {
    ++loads;
    if (path != "red.png") return false;
    out = solid(16, 16, 0, 0, 255);
    return true;
  });
  BannerSnapshot banner;
  BannerSettings s;
  s.backgroundReplacement = true;
  banner.Publish(s);
  grabber.SetBanner(&banner);
  grabber.SetMirror(true);
  const int w = 320, h = 240;
  // Green on the left: mirrored it is on the right.
  const std::vector<uint8_t> camera = greenAndBlue(w, h, 160);
  grabber.Configure(false);
  grabber.ReadFormat(w, h, 3);
  grabber.OnSample({camera.data(), camera.size(), capture::PixelKind::Bgr24, w, h, false, 0});
  int size = 0;
  const uint8_t* latest = grabber.GetFrame(&size);
  ASSERT_NE(latest, nullptr);
  std::vector<uint8_t> picture(latest, latest + size);
  const std::vector<uint8_t> mirrored = picture;
  EXPECT_EQ(at(mirrored, w, 300, 120), kGreen);

  // No background path: the picture passes unchanged, the model is made.
  ASSERT_NE(grabber.DrawOverlay(picture.data()), nullptr);
  EXPECT_EQ(picture, mirrored);
  EXPECT_TRUE(grabber.ModelLoaded());
  EXPECT_EQ(loads, 0);

  // A path that does not load is tried once.
  s.backgroundPath = "gone.png";
  banner.Publish(s);
  for (int i = 0; i < 3; ++i) {
    picture = mirrored;
    grabber.DrawOverlay(picture.data());
    EXPECT_EQ(picture, mirrored);
  }
  EXPECT_EQ(loads, 1);

  s.backgroundPath = "red.png";
  banner.Publish(s);
  picture = mirrored;
  ASSERT_NE(grabber.DrawOverlay(picture.data()), nullptr);
  EXPECT_EQ(at(picture, w, 300, 120), kGreen);
  EXPECT_EQ(at(picture, w, 20, 120), kRed);
  EXPECT_TRUE(grabber.HasBackground());
  // Loaded once; replacement off leaves the picture alone.
  picture = mirrored;
  grabber.DrawOverlay(picture.data());
  EXPECT_EQ(loads, 2);
  s.backgroundReplacement = false;
  banner.Publish(s);
  picture = mirrored;
  grabber.DrawOverlay(picture.data());
  EXPECT_EQ(picture, mirrored);
  EXPECT_EQ(at(mirrored, w, 20, 120), kBlue);
}
