// A test window of bars on A's screen, shared to bob: where its magenta
// bar shows on bob's screen maps a point of A's screen to bob's.
#pragma once

#include <memory>
#include <string>

#include "MeetingScreens.h"
#include "support/PatternWindow.h"

namespace meetingscreens {

class BarsOnATest : public TwoHostTest {
 protected:
  // The test window on A's screen: its place and size.
  static constexpr int kPatternX = 300, kPatternY = 150, kPatternW = 640, kPatternH = 400;

  void TearDown() override {
    pattern.reset();
    TwoHostTest::TearDown();
  }

  // The bars' window on A (DISPLAY is A's while it is made).
  bool ShowBars() {
    ::setenv("DISPLAY", a.display.c_str(), 1);
    pattern =
        std::make_unique<testx11::PatternWindow>(kPatternX, kPatternY, kPatternW, kPatternH,
                                                 [](int x, int y) { return testx11::Bars(x, y, kPatternW); });
    return pattern->Ready();
  }

  // The fifth bar (magenta), with tolerance for the coding's colours.
  static bool Magenta(int r, int g, int b) { return r > 190 && b > 190 && g < 70; }
  // The magenta bar at bob, once it shows (or no longer does).
  Box WaitForBar(const std::string& file, bool shown, std::chrono::milliseconds timeout = 40s) {
    return WaitForBox(
        bob, file, Magenta, [shown](const Box& b) { return shown ? b.pixels > 500 : b.pixels < 50; },
        timeout);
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
  // bob clicks over the viewer where it shows the point of A's screen.
  void BobClicks(const Box& bar, int rootX, int rootY) {
    int x = 0, y = 0;
    Map(bar, rootX, rootY, x, y);
    bob.X("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  std::unique_ptr<testx11::PatternWindow> pattern;
};

}  // namespace meetingscreens
