// The own screen sharing's dialogs through the real programs on two hosts
// (MeetingHosts.h): in control mode bob asks to speak with his screen
// (the user-control pane's button and the share-type dialog), alice
// grants it and her screen-share view shows bob's screen, where a test
// window shows bars. bob's bar sits at the top centre and slides up to a
// strip; from it bob picks a window of his screen, which alice sees
// centred, and ends the sharing. alice cuts a region out of her frozen
// screen (CTRL+ALT+W, a drag and a double click, the screen changed behind
// the tool meanwhile) and carol, watching her shares, receives it as the
// page image. alice shares her split area with bob's camera in it, and bob
// sees that camera in his screen view. The screens go to
// build/artifacts/screen.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "MeetingScreens.h"
#include "support/ManagedWindows.h"
#include "support/PatternWindow.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;

namespace {

// The bars on bob's screen: their place and size.
constexpr int kBarsX = 300, kBarsY = 150, kBarsW = 640, kBarsH = 400;
// bob's screen and the test window's colour (in no bar).
constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr uint32_t kWindowColour = 0xFF8000;
// The screen-share view's place in the 1920x1080 main window.
constexpr int kViewLeft = 210, kViewRight = 1610, kViewBottom = 860;

// The pixels of a screenshot near `rgb` (with room for the coding's
// colours) in the screen-share view's place (away from the member
// list's icons and the text pane's links, which come near orange), and
// the box around them.
Match Near(uint32_t rgb) {
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  return [=](int pr, int pg, int pb) {
    return std::abs(pr - r) <= 60 && std::abs(pg - g) <= 60 && std::abs(pb - b) <= 60;
  };
}
constexpr Region kView{kViewLeft, 0, kViewRight - 1, kViewBottom - 1};
Box ColourBox(const std::string& png, uint32_t rgb) { return BoxOf(png, Near(rgb), kView); }

// The peak signal-to-noise ratio of `got` against the colours `want`
// gives for its pixels (0x00RRGGBB), in dB.
double Psnr(const QImage& got, const std::function<uint32_t(int, int)>& want) {
  double sum = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) {
      const QRgb p = got.pixel(x, y);
      const uint32_t w = want(x, y);
      for (const auto& [a, b] : {std::pair{qRed(p), int(w >> 16 & 0xFF)},
                                 {qGreen(p), int(w >> 8 & 0xFF)},
                                 {qBlue(p), int(w & 0xFF)}})
        sum += double(a - b) * (a - b);
    }
  const double mse = sum / (3.0 * std::max(1, got.width() * got.height()));
  return 10 * std::log10(255.0 * 255.0 / (mse + 1e-9));
}

class ScreenDialogsEndToEnd : public TwoHostTest {
 protected:
  std::vector<std::string> Tools() const override { return {"xwininfo", "xprop"}; }
  void TearDown() override {
    bars.reset();
    if (managed) xcb_disconnect(managed);
    TwoHostTest::TearDown();
  }

  // A box of `rgb` in the view on a host's screen once `done` holds for it.
  Box WaitForColour(const Host& host, const std::string& file, uint32_t rgb,
                    const std::function<bool(const Box&)>& done, std::chrono::milliseconds timeout = 40s) {
    return WaitForBox(host, file, Near(rgb), done, timeout, kView);
  }

  std::unique_ptr<testx11::PatternWindow> bars;
  xcb_connection_t* managed = nullptr;
};

TEST_F(ScreenDialogsEndToEnd, BobSharesHisScreenByAskingPicksAWindowAndStopsFromTheBar) {
  ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, "color=c=gray:s=320x240:r=5"));
  auto aliceWindow = a.MainWindow();
  ASSERT_TRUE(aliceWindow) << a.ClientOutput();
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, "color=c=gray:s=320x240:r=5"));
  auto bobWindow = bob.MainWindow();
  ASSERT_TRUE(bobWindow) << bob.ClientOutput();
  EXPECT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms));

  ::setenv("DISPLAY", bob.display.c_str(), 1);
  bars = std::make_unique<testx11::PatternWindow>(kBarsX, kBarsY, kBarsW, kBarsH,
                                                  [](int x, int y) { return testx11::Bars(x, y, kBarsW); });
  ASSERT_TRUE(bars->Ready());

  // alice takes control of the meeting (主席控制, its third entry).
  a.X("xdotool windowactivate --sync " + aliceWindow->id + " key --delay 300 alt+m Down Down Return");
  ASSERT_TRUE(AnswerYes(a)) << "no question of the mode";

  // bob presses 申请发言, the first button of his user-control pane, at its
  // place in the 1920x1080 window.
  bob.X("xdotool windowactivate --sync " + bobWindow->id);
  Click(bob, 33, 256);
  const auto shareType = WaitForWindow(bob, "请选择申请发言的类型");
  ASSERT_TRUE(shareType) << "no share-type dialog";
  Grab(bob, "bob-share-type.png");
  // The focus starts on 音频: two tabs on to 屏幕, ticked, and 申请.
  bob.X("xdotool key --delay 200 Tab Tab space");
  Grab(bob, "bob-share-type-screen.png");
  bob.X("xdotool key Return");
  ASSERT_TRUE(AnswerYes(bob)) << "bob was not asked";
  // alice grants it with the 同意 link of the request's line, the last of
  // her text pane, once it shows (red).
  ASSERT_TRUE(waitUntil(
      [&] {
        const QImage image(QString::fromStdString(Grab(a, "alice-asked.png")));
        int red = 0;
        for (int y = 992; y < 1012; ++y)
          for (int x = 205; x < 235; ++x) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
          }
        return red > 10;
      },
      30s, 300ms))
      << "alice was not asked";
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  Click(a, 219, 1002);

  // alice's view shows bob's screen: the magenta bar.
  const Box magenta =
      WaitForColour(a, "alice-sees-bob.png", 0xFF00FF, [](const Box& b) { return b.pixels > 500; });
  ASSERT_GT(magenta.pixels, 500) << "bob's screen never showed at alice";
  Grab(bob, "bob-sharing.png");
  // Where bob's screen's centre is on alice's view, from that bar.
  const double scale = magenta.Width() / double(kBarsW / 8);
  const double centreX = magenta.left + (kScreenW / 2 - (kBarsX + 4 * kBarsW / 8)) * scale;
  const double centreY = magenta.top + (kScreenH / 2 - kBarsY) * scale;

  // bob's bar: at the top centre, sliding up to a 3-pixel strip once the
  // pointer is away, and back with the pointer.
  Click(bob, 960, 700);
  std::optional<ScreenPlace> place;
  EXPECT_TRUE(waitUntil([&] { return (place = ShareBarPlace(bob)) && place->y == 3 - 28; }, 30s, 200ms))
      << "the bar never slid up";
  Grab(bob, "bob-bar-hidden.png");
  ASSERT_TRUE(place);
  EXPECT_EQ(place->x, (kScreenW - 420) / 2);
  bob.X("xdotool mousemove 960 1");
  EXPECT_TRUE(waitUntil([&] { return (place = ShareBarPlace(bob)) && place->y == 0; }, 20s, 100ms))
      << "the bar never came back";
  Grab(bob, "bob-bar-shown.png");

  // bob picks a window of his own in the source dialog (屏幕设置, the
  // first of the bar's buttons): the last of the list, after the screen.
  managed = xcb_connect(bob.display.c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(managed));
  testx11::ManagedWindows(managed).Make("测试窗口", 4242, kWindowColour);
  ASSERT_TRUE(WaitForWindow(bob, "测试窗口"));
  bob.X("xdotool mousemove 960 1");
  ASSERT_TRUE(waitUntil([&] { return (place = ShareBarPlace(bob)) && place->y == 0; }, 20s, 100ms));
  Click(bob, kShareBarSettingsX, kShareBarButtonY);
  ASSERT_TRUE(WaitForWindow(bob, "请选择共享窗口")) << "no source dialog";
  bob.X("xdotool key --delay 300 End");
  Grab(bob, "bob-source.png");
  bob.X("xdotool key Return");
  // alice sees it alone, centred where bob's screen was.
  const Box window = WaitForColour(a, "alice-sees-window.png", kWindowColour, [&](const Box& b) {
    return b.pixels > 500 && ColourBox(grabbed.back(), 0xFF00FF).pixels < 50;
  });
  ASSERT_GT(window.pixels, 500) << "the window never showed alone at alice";
  EXPECT_NEAR(window.CentreX(), centreX, 16);
  EXPECT_NEAR(window.CentreY(), centreY, 16);

  // 停止共享, the last of the bar's buttons, and yes: it ends at alice.
  bob.X("xdotool mousemove 960 1");
  ASSERT_TRUE(waitUntil([&] { return (place = ShareBarPlace(bob)) && place->y == 0; }, 20s, 100ms));
  Click(bob, kShareBarStopX, kShareBarButtonY);
  ASSERT_TRUE(AnswerYes(bob)) << "bob was not asked to stop";
  EXPECT_LT(
      WaitForColour(a, "alice-after-stop.png", kWindowColour, [](const Box& b) { return b.pixels < 50; })
          .pixels,
      50);
  Grab(bob, "bob-after-stop.png");
  EXPECT_FALSE(ShareBarPlace(bob).has_value()) << "the bar stayed";
}

// The region capture: alice's bars lie below her window; CTRL+ALT+W hides
// it and freezes the screen, a drag picks part of the bars, the bars go from
// the live screen, and a double click inside the selection sends the
// frozen part: carol gets that JPEG and alice's window is back maximised.
TEST_F(ScreenDialogsEndToEnd, AliceSendsARegionOfHerFrozenScreenToCarol) {
  ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, "color=c=gray:s=320x240:r=5"));
  auto aliceWindow = a.MainWindow();
  ASSERT_TRUE(aliceWindow) << a.ClientOutput();
  const std::string carol = hosts.StartCarol();
  ASSERT_TRUE(carol.empty()) << carol;
  EXPECT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms));

  // carol watches alice's shares (in free mode alice may share documents).
  const std::string watching = hosts.CarolWatchesShares("alice");
  ASSERT_TRUE(watching.empty()) << watching;

  constexpr int kX = 400, kY = 200, kW = 640, kH = 400;
  ::setenv("DISPLAY", a.display.c_str(), 1);
  bars = std::make_unique<testx11::PatternWindow>(kX, kY, kW, kH,
                                                  [](int x, int y) { return testx11::Bars(x, y, kW); });
  ASSERT_TRUE(bars->Ready());
  bars->Lower();

  // The key is grabbed for the display once the program is up: pressed
  // again until the tool shows (the program opens one tool at a time).
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  ASSERT_TRUE(waitUntil(
      [&] {
        a.X("xdotool key ctrl+alt+w");
        return WaitForWindow(a, "屏幕截屏", 3s).has_value();
      },
      30s, 1ms))
      << "no region capture tool";
  // The tool shows the frozen screen: the bars on black, and nothing of
  // alice's window (nor of its frame on the way out) beside them.
  const std::string frozen = Grab(a, "alice-region-tool.png");
  const Match lit = [](int r, int g, int b) { return r + g + b > 60; };
  for (const Region& beside :
       {Region{0, 160, kScreenW - 1, kY - 1}, Region{0, kY, kX - 1, kScreenH - 1},
        Region{kX + kW, 0, kScreenW - 1, kScreenH - 1}, Region{kX, kY + kH, kX + kW - 1, kScreenH - 1}})
    EXPECT_EQ(BoxOf(frozen, lit, beside).pixels, 0) << "the frozen screen holds more than the bars";
  // From the bottom right to the top left, a drag across three bars.
  constexpr int kLeft = 450, kTop = 260, kRight = 700, kBottom = 420;
  a.X("xdotool mousemove " + std::to_string(kRight) + " " + std::to_string(kBottom) +
      " sleep 0.2 mousedown 1 sleep 0.1 mousemove 600 350 sleep 0.1 mousemove " + std::to_string(kLeft) +
      " " + std::to_string(kTop) + " sleep 0.2 mouseup 1");
  bars->Unmap();
  Grab(a, "alice-region-selected.png");
  // A double click in the middle; again while the tool is still there (a
  // loaded machine may part the two clicks too far).
  std::vector<uint8_t> jpeg;
  std::optional<testclient::Record> last;
  waitUntil(
      [&] {
        if (!a.Windows("屏幕截屏").empty())
          a.X("xdotool mousemove 575 340 sleep 0.2 click --repeat 2 --delay 120 1");
        // carol's page image: the chunks of kind 11 up to the last one.
        last = hosts.carolShares->WaitFor(
            [&](const testclient::Record& r) {
              if (r.size() < sizeof(ControlPacket) || r[1] != uint8_t(MediaKind::Picture)) return false;
              jpeg.insert(jpeg.end(), r.begin() + sizeof(ControlPacket), r.end());
              return r[0] == 1;
            },
            5s);
        return last.has_value();
      },
      40s, 1ms);
  ASSERT_TRUE(last) << "no page image at carol (" << jpeg.size() << " bytes of it)";
  const QImage got = QImage::fromData(jpeg.data(), int(jpeg.size()), "JPG");
  ASSERT_FALSE(got.isNull()) << "not a JPEG: " << jpeg.size() << " bytes";
  got.save(QString::fromStdString(std::string(kArtifacts) + "/carol-region.png"));
  EXPECT_EQ(got.width(), kRight - kLeft + 1);
  EXPECT_EQ(got.height(), kBottom - kTop + 1);
  EXPECT_GT(Psnr(got, [&](int x, int y) { return testx11::Bars(kLeft - kX + x, kTop - kY + y, kW); }), 30)
      << "carol's picture is not the frozen bars";

  // alice's window is back, maximised: on the whole screen below its title.
  const auto back = a.MainWindow(20s);
  ASSERT_TRUE(back) << "alice's window did not come back";
  std::string state, place;
  EXPECT_TRUE(waitUntil(
      [&] {
        state = a.X("xprop -id " + back->id + " _NET_WM_STATE");
        place = a.X("xwininfo -id " + back->id);
        std::smatch y, w, h;
        static const std::regex top(R"(Absolute upper-left Y:\s+(-?\d+))"), width(R"(Width:\s+(\d+))"),
            height(R"(Height:\s+(\d+))");
        return state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos &&
               state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
               std::regex_search(place, y, top) && std::regex_search(place, w, width) &&
               std::regex_search(place, h, height) && std::stoi(w[1]) == kScreenW && std::stoi(y[1]) > 0 &&
               std::stoi(y[1]) + std::stoi(h[1]) == kScreenH;
      },
      10s, 100ms))
      << state << place;
  Grab(a, "alice-region-back.png");
}

// Split-screen sharing: the chairman alice switches it on from a video
// window's menu, then bob's camera into her split area; bob, watching her
// screen in his screen view, sees his camera's colour fill a pane of it
// (her whole desktop, where the camera would be a small pane, does not).
TEST_F(ScreenDialogsEndToEnd, AliceSharesHerSplitAreaAndBobSeesHisCamera) {
  constexpr uint32_t kBobsCamera = 0x00C0FF;
  ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, "color=c=gray:s=320x240:r=5"));
  auto aliceWindow = a.MainWindow();
  ASSERT_TRUE(aliceWindow) << a.ClientOutput();
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, "color=c=0x00C0FF:s=320x240:r=5"));
  auto bobWindow = bob.MainWindow();
  ASSERT_TRUE(bobWindow) << bob.ClientOutput();
  EXPECT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms));

  // alice's video tab, and 分屏屏幕同步 (the fifth entry of a video
  // window's menu), yes.
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  Click(a, 250, 55);
  // Again (the menu closed first) when a loaded machine opened the menu
  // after the keys.
  ASSERT_TRUE(waitUntil(
      [&] {
        a.X("xdotool key Escape mousemove 700 400 click 3 sleep 0.6 key --delay 150 Down Down Down Down "
            "Down Return");
        return WaitForWindow(a, "提示", 5s).has_value();
      },
      40s, 1ms))
      << "no question of split-screen sharing";
  ASSERT_TRUE(AnswerYes(a));
  // bob's camera (the second cell of his row, the first) into her split area.
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  Click(a, 146, 391);
  // A pane of the nine at bob is some 460 by 225 pixels (alice's whole
  // desktop fitted into the view would show it at some 340 by 165).
  const Box camera = WaitForColour(bob, "bob-sees-alices-split.png", kBobsCamera,
                                   [](const Box& b) { return b.pixels > 80000; });
  Grab(a, "alice-split-sharing.png");
  EXPECT_GT(camera.pixels, 80000) << "bob's camera does not fill a pane of alice's split area at bob: "
                                  << camera.Text();
}

}  // namespace
