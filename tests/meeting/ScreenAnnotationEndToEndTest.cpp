// The screen annotation tool through the real programs on two hosts
// (MeetingHosts.h, host A with a compositing manager): alice shares her
// screen and opens the tool with "注释工具" on her sharing bar; a red stroke
// she draws shows in bob's screen-share view and goes with her undo. bob,
// who does not share, is told so by "屏幕工具" and gets no tool; that
// button at alice closes hers. The screens go to
// build/artifacts/screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BarsOnA.h"
#include "ContentDrivers.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
using contentdrivers::PressAnnotationButton;
using contentdrivers::RedAlong;

namespace {

// "屏幕工具" in the toolbar of alice's tab "屏幕共享".
constexpr int kScreenToolX = 562, kScreenToolY = 79;

class ScreenAnnotationEndToEnd : public BarsOnATest {
 protected:
  std::vector<std::string> Tools() const override { return {"xcompmgr"}; }
  void Configure() override { a.compositor = true; }
};

TEST_F(ScreenAnnotationEndToEnd, AlicesStrokeShowsAtBobAndGoesWithHerUndo) {
  ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, "color=c=gray:s=320x240:r=5"));
  auto aliceWindow = a.MainWindow();
  ASSERT_TRUE(aliceWindow) << a.ClientOutput();
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, "color=c=gray:s=320x240:r=5"));
  ASSERT_TRUE(bob.MainWindow()) << bob.ClientOutput();

  ASSERT_TRUE(ShowBars());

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
  PressAnnotationButton(a, 1);
  constexpr int kStrokeY = kPatternY + kPatternH + 60, kStrokeX1 = 400, kStrokeX2 = 800;
  contentdrivers::DrawAnnotationBand(a, kStrokeX1, kStrokeX2, kStrokeY);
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
  for (int i = 0; i < 5; ++i) PressAnnotationButton(a, 11);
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
