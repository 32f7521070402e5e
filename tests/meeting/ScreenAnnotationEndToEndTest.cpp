// The screen annotation tool through the real programs on two hosts
// (MeetingHosts.h, host A with a compositing manager): alice shares her
// screen and opens the tool with "注释工具" on her sharing bar; a red stroke
// she draws shows in bob's screen-share view and goes with her undo. bob,
// who does not share, is told so by "屏幕工具" and gets no tool; that
// button at alice closes hers. The screens go to
// build/artifacts/screen.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/BuildPath.h"
#include "support/MeetingHosts.h"
#include "support/PatternWindow.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using namespace meetinghosts;
using testsupport::waitUntil;

namespace {

// The test window on A's screen: its place and size.
constexpr int kPatternX = 300, kPatternY = 150, kPatternW = 640, kPatternH = 400;

// "屏幕工具" in the toolbar of alice's tab "屏幕共享".
constexpr int kScreenToolX = 562, kScreenToolY = 79;

// Where the fifth bar (magenta) shows on a screenshot.
struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, pixels = 0;
  int Width() const { return right - left + 1; }
};
Box MagentaOf(const std::string& png) {
  Box out;
  const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Tolerance for the coding's colours.
      if (!(qRed(row[x]) > 190 && qBlue(row[x]) > 190 && qGreen(row[x]) < 70)) continue;
      ++out.pixels;
      out.left = std::min(out.left, x);
      out.top = std::min(out.top, y);
      out.right = std::max(out.right, x);
      out.bottom = std::max(out.bottom, y);
    }
  }
  return out;
}

class ScreenAnnotationEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || !testclient::EnterOwnNetworkNamespace())
      GTEST_SKIP() << "no network namespace (needs root)";
    for (const char* tool : {"Xvfb", "openbox", "pulseaudio", "xdotool", "nsenter", "ip", "xcompmgr"})
      if (testx11::Shell(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
    fs::create_directories(kArtifacts);
    a.compositor = true;
    const std::string error = hosts.Start(root.path());
    ASSERT_TRUE(error.empty()) << error;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    pattern.reset();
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
  // The magenta bar at bob, once it shows (or no longer does).
  Box WaitForBar(const std::string& file, bool shown, std::chrono::milliseconds timeout = 40s) {
    Box seen;
    waitUntil(
        [&] {
          seen = MagentaOf(Grab(bob, file));
          return shown ? seen.pixels > 500 : seen.pixels < 50;
        },
        timeout, 200ms);
    return seen;
  }
  // A button of alice's annotation toolbar; the pointer touches the strip
  // at the right edge first, which brings the toolbar back if it has slid
  // away (10 s after it opened).
  void PressToolButton(int index) {
    a.X("xdotool mousemove 1917 913 sleep 0.5 mousemove " + std::to_string(1376 + 34 * index + 17) +
        " 913 sleep 0.3 click 1");
  }
  bool AnswerYes(const Host& host, std::chrono::milliseconds timeout = 20s) {
    std::optional<testx11::Window> box;
    if (!waitUntil(
            [&] {
              const auto boxes = host.Windows("提示");
              if (!boxes.empty()) box = boxes.front();
              return box.has_value();
            },
            timeout, 100ms))
      return false;
    host.X("xdotool windowactivate --sync " + box->id + " key Return");
    return true;
  }
  // A point of A's screen as the point of bob's screen over the viewer
  // that shows it, from where bob sees the magenta bar.
  void Map(const Box& bar, int rootX, int rootY, int& x, int& y) const {
    const double scale = bar.Width() / double(kPatternW / 8);
    const double left = bar.left - (kPatternX + 4 * kPatternW / 8) * scale, top = bar.top - kPatternY * scale;
    x = static_cast<int>(left + rootX * scale);
    y = static_cast<int>(top + rootY * scale);
  }
  // bob's "申请远程控制" / "取消屏幕控制": the second button of the toolbar
  // right above the viewer.
  void PressControlButton(const Box& bar) {
    int x = 0, y = 0;
    Map(bar, 0, 0, x, y);
    bob.X("xdotool mousemove " + std::to_string(x + 185) + " " + std::to_string(y - 16) + " click 1");
  }
  void BobClicks(const Box& bar, int rootX, int rootY) {
    int x = 0, y = 0;
    Map(bar, rootX, rootY, x, y);
    bob.X("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  static inline const char* const kArtifacts = ARTIFACT_DIR;
  testsupport::TempDir root;
  TwoHosts hosts;
  Host& a = hosts.a;
  Host& bob = hosts.b;
  std::unique_ptr<testx11::PatternWindow> pattern;
  std::vector<std::string> grabbed;
};

// Columns of a screenshot between x1 and x2 with red within 20 rows of y
// (the viewer may scale the height apart from the width).
int RedAlong(const std::string& png, int y, int x1, int x2) {
  const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  int red = 0;
  for (int x = std::max(0, x1); x <= x2 && x < image.width(); ++x)
    for (int dy = -20; dy <= 20; ++dy) {
      if (y + dy < 0 || y + dy >= image.height()) continue;
      const QRgb p = image.pixel(x, y + dy);
      if (qRed(p) > 170 && qGreen(p) < 90 && qBlue(p) < 90) {
        ++red;
        break;
      }
    }
  return red;
}

TEST_F(ScreenAnnotationEndToEnd, AlicesStrokeShowsAtBobAndGoesWithHerUndo) {
  ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, "color=c=gray:s=320x240:r=5"));
  auto aliceWindow = a.MainWindow();
  ASSERT_TRUE(aliceWindow) << a.ClientOutput();
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, "color=c=gray:s=320x240:r=5"));
  ASSERT_TRUE(bob.MainWindow()) << bob.ClientOutput();

  ::setenv("DISPLAY", a.display.c_str(), 1);
  pattern =
      std::make_unique<testx11::PatternWindow>(kPatternX, kPatternY, kPatternW, kPatternH,
                                               [](int x, int y) { return testx11::Bars(x, y, kPatternW); });
  ASSERT_TRUE(pattern->Ready());

  // alice shares: the screen cell (the fourth) of her row in her member
  // list, the last of two (the newest member is listed first).
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  a.X("xdotool mousemove " + std::to_string(128 + 3 * 18) + " " + std::to_string(391 + 1 * 20) + " click 1");
  Box bar = WaitForBar("annotation-bob-shared.png", true);
  ASSERT_GT(bar.pixels, 500) << "the bars never showed at bob";
  Grab(a, "annotation-alice-sharing.png");

  // "注释工具" on her sharing bar opens the tool: the pointer at the top
  // brings the bar back from its strip.
  a.X("xdotool mousemove 960 1");
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto place = ShareBarPlace(a);
        return place && place->y == 0;
      },
      20s, 100ms))
      << "no sharing bar at alice";
  a.X("xdotool mousemove " + std::to_string(kShareBarAnnotationX) + " " + std::to_string(kShareBarButtonY) +
      " click 1");
  ASSERT_TRUE(waitUntil([&] { return !a.Windows("VadivavUdoToolbar").empty(); }, 20s, 100ms))
      << "no toolbar at alice";
  Grab(a, "annotation-alice-tool.png");

  // The pen; a band of five strokes below the bars, 10 pixels thick.
  PressToolButton(1);
  constexpr int kStrokeY = kPatternY + kPatternH + 60, kStrokeX1 = 400, kStrokeX2 = 800;
  for (int i = 0; i < 5; ++i) {
    std::string drag =
        "mousemove " + std::to_string(kStrokeX1) + " " + std::to_string(kStrokeY + 2 * i) + " mousedown 1";
    for (int k = 1; k <= 8; ++k)
      drag += " mousemove " + std::to_string(kStrokeX1 + (kStrokeX2 - kStrokeX1) * k / 8) + " " +
              std::to_string(kStrokeY + 2 * i);
    a.X("xdotool " + drag + " mouseup 1");
  }
  Grab(a, "annotation-alice-stroke.png");
  int x1 = 0, x2 = 0, y = 0;
  Map(bar, kStrokeX1 + 20, kStrokeY + 4, x1, y);
  Map(bar, kStrokeX2 - 20, kStrokeY + 4, x2, y);
  const int length = x2 - x1;
  int red = 0;
  EXPECT_TRUE(waitUntil(
      [&] {
        red = RedAlong(Grab(bob, "annotation-bob-stroke.png"), y, x1, x2);
        return red > length * 3 / 4;
      },
      40s, 300ms))
      << "red at bob: " << red << " of " << length << " along y " << y << " from " << x1 << " (magenta at "
      << bar.left << "," << bar.top << " width " << bar.Width() << ")";

  // Her undo, five times: the band goes at bob too.
  a.X("xdotool click 3");
  for (int i = 0; i < 5; ++i) PressToolButton(11);
  EXPECT_TRUE(waitUntil(
      [&] {
        red = RedAlong(Grab(bob, "annotation-bob-undone.png"), y, x1, x2);
        return red < length / 10;
      },
      40s, 300ms))
      << "red at bob after the undo: " << red;

  // bob does not share: "屏幕工具" tells him so and opens nothing.
  int bx = 0, by = 0;
  Map(bar, 0, 0, bx, by);
  bob.X("xdotool mousemove " + std::to_string(bx + 361) + " " + std::to_string(by - 16) + " click 1");
  std::optional<testx11::Window> box;
  EXPECT_TRUE(waitUntil(
      [&] {
        const auto boxes = bob.Windows("提示");
        if (!boxes.empty()) box = boxes.front();
        return box.has_value();
      },
      20s, 100ms));
  Grab(bob, "annotation-bob-refused.png");
  EXPECT_TRUE(bob.Windows("VadivavUdoToolbar").empty());
  if (box) bob.X("xdotool windowactivate --sync " + box->id + " key Return");

  // "屏幕工具" in her own tab "屏幕共享" closes it again.
  a.X("xdotool mousemove 356 55 click 1");
  std::this_thread::sleep_for(1s);
  a.X("xdotool mousemove " + std::to_string(kScreenToolX) + " " + std::to_string(kScreenToolY) + " click 1");
  EXPECT_TRUE(waitUntil([&] { return a.Windows("VadivavUdoToolbar").empty(); }, 20s, 100ms));
}

}  // namespace
