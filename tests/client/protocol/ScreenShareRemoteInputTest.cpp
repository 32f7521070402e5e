// The remote-input texts: what the viewer sends and what one text does on a
// 1920 x 1080 sharer's desktop, as one table.
#include <gtest/gtest.h>

#include "client/protocol/RemoteInputEvent.h"

using namespace remoteinput;
using A = Action;
using K = Action::Kind;

namespace {

A move(uint32_t dx, uint32_t dy) { return {K::Move, dx, dy}; }
A button(int b, bool down) { return {K::Button, 0, 0, b, 0, down}; }
A key(uint8_t vk, bool down) { return {K::Key, 0, 0, 0, vk, down}; }

struct ReplayCase {
  const char* text;
  std::vector<A> actions;
  int originX = 0, originY = 0;
};

TEST(ScreenShareRemoteInput, TextsAsTheViewerSendsThem) {
  EXPECT_EQ(MouseText(Mouse::LeftDown, 200, 100, kMkLeft), "WM_LBD;200;100;1;0;");
  EXPECT_EQ(MouseText(Mouse::RightDouble, 0, 0, 0), "WM_RBK;0;0;0;0;");
  EXPECT_EQ(KeyText(true, kVkControl, 1, 29), "WM_KD;17;1;1;29;");
  EXPECT_EQ(KeyText(false, 65, 1, 49182), "WM_KU;65;0;1;49182;");
  EXPECT_EQ(KeyText(true, kVkShift, 1, 42), "");
  EXPECT_EQ(KeyText(false, kVkShift, 1, 42), "");
}

TEST(ScreenShareRemoteInput, ReplayOnTheSharersDesktop) {
  const std::vector<ReplayCase> cases = {
      {"WM_MM;1919;1079;0;0;", {move(65535, 65535)}},
      {"WM_MM;0;0;0;0;", {move(0, 0)}},
      {"WM_MM;959.5;539;0;0;", {move(32767, 32737)}},
      {"WM_LBD;100;50;1;0;", {button(1, true)}},
      {"WM_LBU;100;50;0;0;", {button(1, false)}},
      {"WM_LBK;1;1;1;0;", {button(1, true), button(1, false), button(1, true), button(1, false)}},
      {"WM_MBD;1;1;16;0;", {button(2, true)}},
      {"WM_MBK;1;1;16;0;", {button(2, true), button(2, false), button(2, true), button(2, false)}},
      {"WM_RBU;1;1;0;0;", {button(3, false)}},
      {"WM_KD;65;1;1;30;", {key(65, true)}},
      {"WM_KU;65;0;1;49182;", {key(65, false)}},
      {"WM_KD;321;1;1;30;", {key(65, true)}},  // the low byte
      // A shared window's picture starts at its position.
      {"WM_MM;0;0;0;0;", {move(3415, 6073)}, 100, 100},
      {"WM_MM;1900;0;0;0;", {}, 100, 0},
      // Dropped: too few fields, unknown names, bad or outside points, too long.
      {"WM_MM;1;1;", {}},
      {"WM_KD;65;1;1;", {}},
      {"WM_MM;1;1;0", {}},
      {"WM_XX;1;1;0;0;", {}},
      {"", {}},
      {"WM_MM;nan;1;0;0;", {}},
      {"WM_MM;inf;1;0;0;", {}},
      {"WM_MM;1e400;1;0;0;", {}},
      {"WM_MM;-1;0;0;0;", {}},
      {"WM_MM;1920;0;0;0;", {}},
      {"WM_MM;0;1080;0;0;", {}},
      {"WM_MM;12abc;1;0;0;", {}},
      {"WM_KD;-5;1;1;0;", {}},
      {"WM_MM;1;1;0;0;00000000000000000000000000000000000000000000000000000000000000000000", {}},
  };
  for (const ReplayCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Replay(c.text, 1920, 1080, c.originX, c.originY), c.actions);
  }
  EXPECT_TRUE(Replay("WM_MM;0;0;0;0;", 1, 1).empty());
}

}  // namespace
