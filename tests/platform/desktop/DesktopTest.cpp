#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>

#include "desktop/Convert.h"
#include "desktop/Cursor.h"
#include "desktop/InputInjector.h"
#include "desktop/Monitors.h"
#include "desktop/ScreenSource.h"
#include "support/PatternWindow.h"
#include "support/TestSupport.h"
#include "support/X11Windows.h"

using namespace desktop;
using namespace std::chrono_literals;

namespace {

Picture Gradient(int w, int h) {
  Picture p;
  p.Reset(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* d = p.Row(y) + x * 4;
      d[0] = uint8_t(x), d[1] = uint8_t(y), d[2] = uint8_t(x + y);
    }
  return p;
}

// One display for the whole suite: starting Xvfb per case costs seconds.
class ScreenShareDesktopX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display = new testx11::PrivateDisplay({"1920x1080"}); }
  static void TearDownTestSuite() {
    delete display;
    display = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(display->Ready());
    x = XConnection::Open();
    ASSERT_TRUE(x);
  }
  static testx11::PrivateDisplay* display;
  std::shared_ptr<XConnection> x;
};
testx11::PrivateDisplay* ScreenShareDesktopX11::display = nullptr;

}  // namespace

TEST(ScreenShareDesktop, BottomUpRowsPadToFourBytesAndPutTheBottomRowFirst) {
  const Picture p = Gradient(5, 3);
  std::vector<uint8_t> out(Stride24(5) * 3, 0xAA);
  ASSERT_EQ(Stride24(5), 16);
  ASSERT_TRUE(ToBottomUp24(p, 5, 3, out));
  for (int y = 0; y < 3; ++y) {
    const uint8_t* row = out.data() + (2 - y) * 16;
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(row[x * 3 + 0], x);
      EXPECT_EQ(row[x * 3 + 1], y);
      EXPECT_EQ(row[x * 3 + 2], x + y);
    }
    EXPECT_EQ(row[15], 0) << "padding is zero";
  }
  // A smaller picture leaves the rest black; a short buffer is refused.
  std::vector<uint8_t> big(Stride24(8) * 4, 0xAA);
  ASSERT_TRUE(ToBottomUp24(p, 8, 4, big));
  EXPECT_EQ(big[0], 0) << "the bottom row lies below the picture";
  EXPECT_FALSE(ToBottomUp24(p, 5, 3, std::span<uint8_t>(out.data(), out.size() - 1)));
}

TEST(ScreenShareDesktop, PaletteIsTheCubeThenFortyGreysAndNearestColoursMapOntoIt) {
  const auto& palette = Palette8();
  EXPECT_EQ(palette[0], 0x000000u);
  EXPECT_EQ(palette[215], 0xFFFFFFu);
  EXPECT_EQ(palette[5 * 36], 0xFF0000u);
  for (int i = 216; i < 256; ++i) {
    const uint32_t v = palette[i] & 0xFF;
    EXPECT_EQ(palette[i], v * 0x010101u);
    if (i > 216) {
      EXPECT_GT(v, palette[i - 1] & 0xFF);
    }
  }
  struct Case {
    uint32_t rgb;
    uint8_t index;
  } cases[] = {{0xFF0000, 180}, {0x00FF00, 30}, {0x0000FF, 5},
               {0xFFFFFF, 215}, {0x000000, 0},  {0x333333, 43}};
  for (const Case& c : cases) EXPECT_EQ(NearestIndex8(c.rgb), c.index) << std::hex << c.rgb;
  // A mid grey between cube steps lands on a grey entry.
  EXPECT_GE(NearestIndex8(0x808080), 216);

  Picture p;
  p.Reset(6, 2, 0x0000FF);
  std::vector<uint8_t> out(Stride8(3) * 2);
  ASSERT_EQ(Stride8(3), 4);
  ASSERT_TRUE(ToPaletted8(p, {1, 0, 3, 2}, out));
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[3], 0);
  EXPECT_FALSE(ToPaletted8(p, {4, 0, 3, 2}, out)) << "the area leaves the picture";
}

TEST(ScreenShareDesktop, InjectorMapsNormalisedPointsAndVirtualKeys) {
  struct Point {
    uint32_t value;
    int size, pixel;
  } points[] = {{0, 1920, 0},       {65535, 1920, 1919}, {70000, 1920, 1919}, {65535, 1080, 1079},
                {32768, 1921, 960}, {34, 1920, 1},       {100, 1, 0}};
  for (const Point& p : points) EXPECT_EQ(PixelOfNormalised(p.value, p.size), p.pixel) << p.value;
  struct Key {
    uint8_t vk;
    uint32_t keysym;
  } keys[] = {{65, 'a'},      {90, 'z'},   {48, '0'},      {13, 0xFF0D}, {17, 0xFFE3}, {0x70, 0xFFBE},
              {0x25, 0xFF51}, {0xBA, ';'}, {0x60, 0xFFB0}, {0x07, 0},    {0xFF, 0}};
  for (const Key& k : keys) EXPECT_EQ(KeysymOfVirtualKey(k.vk), k.keysym) << int(k.vk);

  RecordingInjector fake(1920, 1080);
  fake.MoveNormalised(65535, 0);
  fake.SetButton(InputInjector::Button::Left, true);
  fake.SetKey(17, true);
  fake.SetKey(65, true);
  fake.SetKey(65, false);
  EXPECT_FALSE(fake.SetKey(0x07, true)) << "no key for an unused code";
  fake.ReleaseAll();
  EXPECT_EQ(fake.Log(), (std::vector<std::string>{"move 1919 0", "button 1 down", "key 17 down",
                                                  "key 65 down", "key 65 up", "key 17 up", "button 1 up"}));
  EXPECT_FALSE(fake.AnythingDown());
}

TEST(ScreenShareDesktop, CursorIsDrawnAtItsHotSpotAndClipped) {
  Picture p;
  p.Reset(20, 20, 0x808080);
  const CursorImage& arrow = DefaultArrow();
  ASSERT_EQ(arrow.width, 11);
  ASSERT_EQ(arrow.height, 19);
  DrawCursor(p, arrow, {5, 5});
  EXPECT_EQ(p.At(5, 5), 0x000000u) << "the tip is the edge colour";
  EXPECT_EQ(p.At(6, 8), 0xFFFFFFu) << "inside the arrow";
  EXPECT_EQ(p.At(15, 5), 0x808080u) << "transparent pixels leave the picture";
  DrawCursor(p, arrow, {18, 18});  // mostly outside: no write beyond the picture
  DrawCursor(p, arrow, {-30, -30});
  EXPECT_EQ(p.At(18, 18), 0x000000u);
}

TEST(ScreenShareDesktop, NoDisplayIsAFailureNotACrash) {
  EXPECT_EQ(XConnection::Open(":987"), nullptr);
  ScreenSource source(nullptr);
  Picture p;
  EXPECT_EQ(source.Grab({0, 0, 10, 10}, p), ScreenSource::Grabbed::Failed);
  EXPECT_EQ(XTestInjector::Open(nullptr), nullptr);
}

TEST_F(ScreenShareDesktopX11, GrabsAKnownPictureThroughShmAndAfterFiveFailuresThroughGetImage) {
  testx11::PatternWindow window(0, 0, 1920, 1080, [](int px, int py) { return testx11::Bars(px, py, 1920); });
  ASSERT_TRUE(window.Ready());
  ASSERT_TRUE(x->HasShm());
  ScreenSource source(x);
  Picture p;
  ASSERT_EQ(source.Grab(x->Screen(), p), ScreenSource::Grabbed::Fresh);
  ASSERT_EQ(p.width, 1920);
  ASSERT_EQ(p.height, 1080);
  for (int bar = 0; bar < 8; ++bar)
    EXPECT_EQ(p.At(bar * 240 + 120, 540), testx11::Bars(bar * 240 + 120, 0, 1920)) << bar;

  // A rectangle that leaves the screen: the part outside is black.
  ASSERT_EQ(source.Grab({1900, 1070, 40, 20}, p), ScreenSource::Grabbed::Fresh);
  EXPECT_EQ(p.At(5, 5), 0x000000u);
  EXPECT_EQ(p.At(30, 15), 0x000000u);

  source.FailShmForTesting(true);
  for (int i = 0; i < ScreenSource::kFailuresBeforeFallback; ++i) {
    EXPECT_TRUE(source.UsingShm());
    ASSERT_EQ(source.Grab({0, 0, 480, 10}, p), ScreenSource::Grabbed::Fresh) << "GetImage serves this grab";
  }
  EXPECT_FALSE(source.UsingShm());
  EXPECT_EQ(p.At(300, 5), testx11::Bars(300, 0, 1920));
  source.Reset();
  EXPECT_TRUE(source.UsingShm());
}

TEST_F(ScreenShareDesktopX11, MonitorsWindowsAndThePointer) {
  const auto monitors = ListMonitors(*x);
  ASSERT_FALSE(monitors.empty());
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_EQ(monitors[0].rect, (Rect{0, 0, 1920, 1080}));

  testx11::PatternWindow window(100, 200, 300, 150, [](int, int) { return 0x00FF00u; });
  auto place = QueryWindow(*x, window.Id());
  ASSERT_TRUE(place);
  EXPECT_TRUE(place->viewable);
  EXPECT_EQ(place->rect, (Rect{100, 200, 300, 150}));
  // A window inside a shown top-level (as a managed window in its
  // manager's frame) shows with it, also while it is unmapped itself.
  xcb_connection_t* c = x->Raw();
  const uint32_t child = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, child, window.Id(), 0, 0, 10, 10, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  EXPECT_TRUE(TopLevelShown(*x, window.Id()));
  EXPECT_TRUE(TopLevelShown(*x, child));
  window.Unmap();
  place = QueryWindow(*x, window.Id());
  ASSERT_TRUE(place);
  EXPECT_FALSE(place->viewable);
  EXPECT_FALSE(TopLevelShown(*x, child));
  EXPECT_FALSE(QueryWindow(*x, 0x7FFFFF));
  EXPECT_FALSE(TopLevelShown(*x, 0x7FFFFF));

  auto injector = XTestInjector::Open(x);
  ASSERT_TRUE(injector);
  injector->MoveNormalised(65535 * 300 / 1919, 65535 * 400 / 1079);
  std::optional<Point> at;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        at = PointerPosition(*x);
        return at && *at == Point{300, 400};
      },
      10s, 10ms));
  const CursorImage cursor = CurrentCursor(*x);
  EXPECT_GT(cursor.width, 0);
  EXPECT_EQ(cursor.argb.size(), size_t(cursor.width) * cursor.height);
}

TEST_F(ScreenShareDesktopX11, XTestPutsButtonsAndKeysIntoAWindowAndReleasesWhatItHolds) {
  testx11::PatternWindow window(0, 0, 800, 600, [](int px, int py) { return testx11::Bars(px, py, 800); });
  ASSERT_TRUE(window.Ready());
  window.Focus();
  auto injector = XTestInjector::Open(x);
  ASSERT_TRUE(injector);
  auto normal = [](int pixel, int size) { return uint32_t(65535.0 / (size - 1) * pixel); };
  ASSERT_TRUE(injector->MoveNormalised(normal(100, 1920), normal(50, 1080)));
  ASSERT_TRUE(injector->SetButton(InputInjector::Button::Left, true));
  ASSERT_TRUE(injector->SetButton(InputInjector::Button::Left, false));
  ASSERT_TRUE(injector->SetKey(65, true));
  ASSERT_TRUE(injector->SetKey(65, false));
  // Held at the end of control: the release comes from ReleaseAll.
  ASSERT_TRUE(injector->SetButton(InputInjector::Button::Right, true));
  ASSERT_TRUE(injector->SetKey(17, true));
  injector->ReleaseAll();

  const auto events = window.WaitEvents(8, 20s);
  std::vector<std::string> texts;
  for (const auto& e : events) texts.push_back(e.Text());
  EXPECT_EQ(texts, (std::vector<std::string>{"button 1 down at 100,50", "button 1 up at 100,50", "key a down",
                                             "key a up", "button 3 down at 100,50", "key 65507 down",
                                             "key 65507 up", "button 3 up at 100,50"}));
}
