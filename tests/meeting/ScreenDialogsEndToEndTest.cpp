// The own screen sharing's dialogs through the real programs on two hosts
// (MeetingHosts.h): in control mode bob asks to speak with his screen
// (the user-control pane's button and the share-type dialog), alice
// grants it and her screen-share view shows bob's screen, where a test
// window shows bars. bob's bar sits at the top centre and slides up to a
// strip; from it bob picks a window of his screen, which alice sees
// centred, and ends the sharing. The screens go to build/artifacts/screen.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/BuildPath.h"
#include "support/ManagedWindows.h"
#include "support/MeetingHosts.h"
#include "support/PatternWindow.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using namespace meetinghosts;
using testsupport::waitUntil;

namespace {

// The bars on bob's screen: their place and size.
constexpr int kBarsX = 300, kBarsY = 150, kBarsW = 640, kBarsH = 400;
// bob's screen and the test window's colour (in no bar).
constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr uint32_t kWindowColour = 0xFF8000;
// The screen-share view's place in the 1920x1080 main window.
constexpr int kViewLeft = 210, kViewRight = 1610, kViewBottom = 860;

struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, pixels = 0;
  int Width() const { return right - left + 1; }
  double CentreX() const { return (left + right) / 2.0; }
  double CentreY() const { return (top + bottom) / 2.0; }
};
// The pixels of a screenshot near `rgb` (with room for the coding's
// colours) in the screen-share view's place (away from the member
// list's icons and the text pane's links, which come near orange), and
// the box around them.
Box ColourBox(const std::string& png, uint32_t rgb) {
  Box out;
  const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  for (int y = 0; y < std::min(image.height(), kViewBottom); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = kViewLeft; x < std::min(image.width(), kViewRight); ++x) {
      if (std::abs(qRed(row[x]) - r) > 60 || std::abs(qGreen(row[x]) - g) > 60 ||
          std::abs(qBlue(row[x]) - b) > 60)
        continue;
      ++out.pixels;
      out.left = std::min(out.left, x);
      out.top = std::min(out.top, y);
      out.right = std::max(out.right, x);
      out.bottom = std::max(out.bottom, y);
    }
  }
  return out;
}

class ScreenDialogsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || !testclient::EnterOwnNetworkNamespace())
      GTEST_SKIP() << "no network namespace (needs root)";
    for (const char* tool : {"Xvfb", "openbox", "pulseaudio", "xdotool", "xwininfo", "nsenter", "ip"})
      if (testx11::Shell(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
    fs::create_directories(kArtifacts);
    const std::string error = hosts.Start(root.path());
    ASSERT_TRUE(error.empty()) << error;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    bars.reset();
    if (managed) xcb_disconnect(managed);
    for (const std::string& problem : hosts.Stop()) ADD_FAILURE() << problem;
    std::printf("Screens of the run:\n");
    for (const std::string& path : grabbed) std::printf("  %s\n", path.c_str());
  }

  std::string Grab(const Host& host, const std::string& file) {
    const std::string path = (fs::path(kArtifacts) / file).string();
    EXPECT_EQ(
        std::system(("DISPLAY=" + host.display + " " + GRAB_PATH + " '" + path + "' 2>/dev/null").c_str()), 0)
        << path;
    if (std::find(grabbed.begin(), grabbed.end(), path) == grabbed.end()) grabbed.push_back(path);
    return path;
  }
  // A box of `rgb` on a host's screen once `done` holds for it.
  Box WaitForColour(const Host& host, const std::string& file, uint32_t rgb,
                    const std::function<bool(const Box&)>& done, std::chrono::milliseconds timeout = 40s) {
    Box seen;
    waitUntil(
        [&] {
          seen = ColourBox(Grab(host, file), rgb);
          return done(seen);
        },
        timeout, 300ms);
    return seen;
  }
  // The first window of `title` on the host, activated.
  std::optional<testx11::Window> WaitForWindow(const Host& host, const std::string& title,
                                               std::chrono::milliseconds timeout = 20s) {
    std::optional<testx11::Window> found;
    waitUntil(
        [&] {
          const auto windows = host.Windows(title);
          if (!windows.empty()) found = windows.front();
          return found.has_value();
        },
        timeout, 100ms);
    if (found) host.X("xdotool windowactivate --sync " + found->id);
    return found;
  }
  bool AnswerYes(const Host& host) {
    const auto box = WaitForWindow(host, "提示");
    if (!box) return false;
    host.X("xdotool windowactivate --sync " + box->id + " key Return");
    // Gone once answered, so that the next question is a new one.
    return waitUntil([&] { return host.Windows("提示").empty(); }, 10s, 100ms);
  }
  void Click(const Host& host, int x, int y) {
    host.X("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  static inline const char* const kArtifacts = ARTIFACT_DIR;
  testsupport::TempDir root;
  TwoHosts hosts;
  Host& a = hosts.a;
  Host& bob = hosts.b;
  std::unique_ptr<testx11::PatternWindow> bars;
  xcb_connection_t* managed = nullptr;
  std::vector<std::string> grabbed;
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

}  // namespace
