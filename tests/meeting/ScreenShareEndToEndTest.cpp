// Screen sharing through the real programs on two hosts (MeetingHosts.h):
// on A a test window shows bars and logs the buttons and keys it gets; the
// chairman alice shares her screen with the screen cell of her row in the
// member list; bob's screen-share view shows the bars, and a change of
// them reaches it. bob asks for remote control with the view's button,
// alice answers yes, and bob's clicks and keys over the viewer land on the
// test window at the mapped points. Nothing lands before the grant, after
// bob cancels, or when carol (a protocol client of the room) forges remote
// input while bob controls. Then bob's viewer shows alice's camera in its
// picture-in-picture square from its context menu, and no longer when he
// switches it off. The screens go to build/artifacts/screen.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BarsOnA.h"
#include "kernel/CZqKernel_String.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;

namespace {

class ScreenShareEndToEnd : public BarsOnATest {};

TEST_F(ScreenShareEndToEnd, BobSeesAlicesScreenAndControlsItOnlyWhileGranted) {
  // alice's camera orange, for the picture-in-picture square.
  ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, "color=c=0xff8000:s=320x240:r=5"));
  auto aliceWindow = a.MainWindow();
  ASSERT_TRUE(aliceWindow) << a.ClientOutput();
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, "color=c=gray:s=320x240:r=5"));
  ASSERT_TRUE(bob.MainWindow()) << bob.ClientOutput();
  ASSERT_TRUE(hosts.StartCarol().empty());
  EXPECT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 3; }, 20s, 100ms));

  ASSERT_TRUE(ShowBars());

  // alice shares: the screen cell (the fourth) of her row in her member
  // list, the last of three (the newest member is listed first).
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  Grab(a, "alice-before.png");
  a.X("xdotool mousemove " + std::to_string(128 + 3 * 18) + " " + std::to_string(391 + 2 * 20) + " click 1");
  Box bar = WaitForBar("bob-shared.png", true);
  ASSERT_GT(bar.pixels, 500) << "the bars never showed at bob";
  Grab(a, "alice-sharing.png");
  // A change reaches bob.
  pattern->Unmap();
  EXPECT_LT(WaitForBar("bob-changed.png", false).pixels, 50);
  pattern->Map();
  bar = WaitForBar("bob-shared-again.png", true);
  ASSERT_GT(bar.pixels, 500);

  // Before any grant bob's clicks land nowhere.
  BobClicks(bar, kPatternX + 100, kPatternY + 50);
  EXPECT_TRUE(pattern->WaitEvents(1, 2s).empty());

  // bob asks, alice says yes; the viewer shows the picture at 100%.
  PressControlButton(bar);
  ASSERT_TRUE(AnswerYes(a)) << "alice was not asked";
  bar = WaitForBar("bob-controlling.png", true);
  ASSERT_GT(bar.pixels, 500);
  pattern->Focus();
  BobClicks(bar, kPatternX + 100, kPatternY + 50);
  bob.X("xdotool key a");
  const auto events = pattern->WaitEvents(4, 20s);
  std::vector<std::string> texts;
  for (const auto& e : events) texts.push_back(e.Text());
  ASSERT_GE(texts.size(), 2u) << "nothing landed";
  // The mapped point, within a pixel or two of the picture's scaling.
  const auto& down = events.front();
  EXPECT_EQ(down.kind, testx11::PatternWindow::Event::Kind::ButtonDown);
  EXPECT_NEAR(down.rootX, kPatternX + 100, 3);
  EXPECT_NEAR(down.rootY, kPatternY + 50, 3);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "key a down"), texts.end());
  const size_t landed = pattern->Texts().size();

  // carol forges remote input to alice while bob controls: nothing lands.
  InputEventPacket forged;
  forged.head.operation = 0xFF;
  SetName(forged.head.nameA, "alice");
  std::strcpy(forged.event, "WM_LBD;310;160;1;0;");
  std::vector<uint8_t> bytes(InputEventPacket::kSendSize, 0);
  std::memcpy(bytes.data(), &forged, sizeof forged);
  ASSERT_TRUE(hosts.carol.control->Send(bytes.data(), bytes.size()));
  // The server refused it (its log says so) before anything could land.
  EXPECT_TRUE(waitUntil(
      [&] {
        return CZqKernel_String::Ansi2UTF8(testsupport::readFile(hosts.server / "DIZ_log.txt"))
                   .find("用户carol 没有alice的远程控制权") != std::string::npos;
      },
      10s, 100ms));
  EXPECT_EQ(pattern->Texts().size(), landed);

  // bob cancels: his clicks land nowhere again.
  PressControlButton(bar);
  Grab(bob, "bob-cancelled.png");
  BobClicks(bar, kPatternX + 200, kPatternY + 100);
  EXPECT_EQ(pattern->WaitEvents(landed + 1, 3s).size(), landed);

  // The viewer's context menu, fitted first ("自适应显示", its first entry)
  // so that the viewer's lower right corner is on the screen; then its
  // third, "画中画视频", shows alice's camera in that corner, right of
  // what her shared screen shows (her own preview, orange too, is left of
  // the bars), and hides it again.
  auto menu = [&](const std::string& keys) {
    bob.X("xdotool mousemove " + std::to_string(bar.left + 20) + " " + std::to_string(bar.top + 20) +
          " click 3 sleep 0.5 key --delay 150 " + keys);
  };
  const int full = bar.Width();
  menu("Down Return");
  bar = WaitForBox(
      bob, "bob-fitted.png", Magenta, [&](const Box& b) { return b.pixels > 100 && b.Width() < full; }, 20s);
  ASSERT_LT(bar.Width(), full) << "the viewer was not fitted";
  int right = 0, y = 0;
  Map(bar, kPatternX + kPatternW, kPatternY, right, y);
  const Region corner{right + 1, bar.top, 1919, 1079};
  const Match orange = [](int r, int g, int b) { return r > 200 && g > 90 && g < 170 && b < 60; };
  menu("Down Down Down Return");
  const Box pip = WaitForBox(
      bob, "bob-pip.png", orange, [](const Box& b) { return b.pixels > 2000; }, 30s, corner);
  EXPECT_GT(pip.pixels, 2000) << "no picture-in-picture at bob: " << pip.Text();
  menu("Down Down Down Return");
  const Box gone = WaitForBox(
      bob, "bob-pip-off.png", orange, [](const Box& b) { return b.pixels == 0; }, 20s, corner);
  EXPECT_EQ(gone.pixels, 0) << "the square stayed: " << gone.Text();
}

}  // namespace
