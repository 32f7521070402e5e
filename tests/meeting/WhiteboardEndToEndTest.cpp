// The whiteboard through the real programs on two hosts (MeetingHosts.h):
// the chairman alice switches her documents on in her member list and
// draws on her whiteboard tab with xdotool: a pen stroke, a red filled
// rectangle (its toolbar button and the colour box), the text "白板测试"
// with the text tool, and the pointer. bob's screen shows each at the same
// place of the canvas as alice's; her eraser takes the rectangle off his
// board too. bob leaves, alice draws 30 long strokes (a board of over
// 20,000 bytes), bob enters again and his board shows all of it: he asks
// for the board on entering and alice's program answers with the whole of
// it. The screens go to build/artifacts/slate.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ContentDrivers.h"
#include "MeetingScreens.h"
#include "kernel/CZqKernel_String.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;

namespace {

// Places on the 1920x1080 screen of either host: the tab, the drawing
// toolbar's buttons and boxes, the canvas.
constexpr int kTabX = 600, kTabY = 54;
constexpr int kToolbarY = 84;
constexpr int kPointerButtonX = 224, kEraserButtonX = contentdrivers::kEraserButtonX, kPenButtonX = 347,
              kFilledRectangleButtonX = 456, kTextButtonX = 563, kColourBoxX = 666;
// The canvas's view on the screen (inside its frame, left of the scroll bar).
constexpr int kCanvasLeft = 212, kCanvasTop = 106, kCanvasRight = 1590, kCanvasBottom = 800;

// Where each drawing lies on the screen.
constexpr Region kStrokeArea{280, 170, 640, 330}, kRectangleArea{690, 180, 920, 370},
    kTextArea{290, 430, 640, 500}, kStrokesArea{240, 540, 1560, 790};

using Kind = Match;
const Kind kRed = [](int r, int g, int b) { return r > 180 && g < 80 && b < 80; };
const Kind kDark = [](int r, int g, int b) { return r < 110 && g < 110 && b < 110; };
const Kind kBlue = [](int r, int g, int b) { return b > 180 && r < 80 && g < 80; };
// Anything but the canvas's white.
const Kind kAny = [](int r, int g, int b) { return r < 235 || g < 235 || b < 235; };

// The pixels of a kind within a region of a screenshot: how many and their bounds.
Box InkOf(const std::string& png, const Region& region, const Kind& kind) { return BoxOf(png, kind, region); }

// The same drawing: the same bounds within a pixel and about as many pixels.
bool Same(const Box& a, const Box& b) {
  return a.pixels > 0 && std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 &&
         std::abs(a.right - b.right) <= 1 && std::abs(a.bottom - b.bottom) <= 1 &&
         std::abs(a.pixels - b.pixels) <= std::max(8, a.pixels / 20);
}

std::string Point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

class WhiteboardEndToEnd : public TwoHostTest {
 protected:
  // A drag along the points with the left button, each move an event of
  // its own (the program would merge moves that queue up).
  void Drag(const Host& host, const std::vector<std::pair<int, int>>& points) {
    std::string command =
        "xdotool mousemove " + Point(points.front().first, points.front().second) + " sleep 0.05 mousedown 1";
    for (size_t i = 1; i < points.size(); ++i)
      command += " sleep 0.01 mousemove " + Point(points[i].first, points[i].second);
    command += " sleep 0.05 mouseup 1";
    host.X(command);
  }
  // Grabs bob's screen until the region holds what alice's screen shows
  // there (`gone`: until it holds none of that kind), within `timeout`.
  bool BobShows(const std::string& alicePng, const std::string& file, const Region& region, const Kind& kind,
                bool gone = false, std::chrono::milliseconds timeout = 30s) {
    const Box want = InkOf(alicePng, region, kind);
    Box seen;
    const bool ok = waitUntil(
        [&] {
          seen = InkOf(Grab(bob, file), region, kind);
          return gone ? seen.pixels == 0 : Same(want, seen);
        },
        timeout, 300ms);
    if (!ok) ADD_FAILURE() << file << ": alice " << want.Text() << ", bob " << seen.Text();
    return ok;
  }
  void OpenWhiteboard(const Host& host, const testx11::Window& window) {
    host.X("xdotool windowactivate --sync " + window.id);
    Click(host, kTabX, kTabY);
  }
};

TEST_F(WhiteboardEndToEnd, BobSeesWhatAliceDrawsAndHerWholeBoardWhenHeComesBack) {
  const std::string camera = "color=c=gray:s=320x240:r=5";
  auto [aliceWindow, bobWindow, failure] = StartAliceAndBob(TANDORA_PATH, camera);
  ASSERT_TRUE(failure.empty()) << failure;

  // alice switches her documents on: the documents cell (the third) of her
  // row in her member list, the second of two (the newest is listed first).
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  Click(a, 128 + 2 * 18, 391 + 1 * 20);
  OpenWhiteboard(bob, *bobWindow);
  OpenWhiteboard(a, *aliceWindow);
  Grab(a, "alice-whiteboard.png");
  Grab(bob, "bob-whiteboard.png");

  // A pen stroke (the pen is the tool a new canvas starts with).
  Click(a, kPenButtonX, kToolbarY);
  std::vector<std::pair<int, int>> stroke;
  for (int i = 0; i <= 30; ++i) stroke.emplace_back(300 + i * 10, 250 + int(50 * std::sin(i / 5.0)));
  Drag(a, stroke);
  std::string alice = Grab(a, "alice-stroke.png");
  ASSERT_GT(InkOf(alice, kStrokeArea, kDark).pixels, 200) << "no stroke at alice";
  BobShows(alice, "bob-stroke.png", kStrokeArea, kDark);

  // A red filled rectangle: its button, red from the colour box (the
  // sixth entry of its list), a drag.
  Click(a, kFilledRectangleButtonX, kToolbarY);
  Click(a, kColourBoxX, kToolbarY);
  a.X("xdotool sleep 0.5 key Home Down Down Down Down Down Return");
  Drag(a, {{700, 200}, {800, 280}, {900, 350}});
  alice = Grab(a, "alice-rectangle.png");
  ASSERT_GT(InkOf(alice, kRectangleArea, kRed).pixels, 150 * 100) << "no red rectangle at alice";
  BobShows(alice, "bob-rectangle.png", kRectangleArea, kRed);

  // The text: the tool, a click where it goes, the text typed into the
  // box, a click elsewhere on the canvas to put it down.
  Click(a, kTextButtonX, kToolbarY);
  Click(a, 300, 450);
  a.X("xdotool sleep 0.3 type --delay 120 '白板测试'");
  Click(a, 1200, 300);
  // The box is typed in black; the text put down is red, as the tool was.
  ASSERT_TRUE(waitUntil([&] { return InkOf(alice = Grab(a, "alice-text.png"), kTextArea, kRed).pixels > 50; },
                        10s, 200ms))
      << "no text at alice";
  BobShows(alice, "bob-text.png", kTextArea, kAny);

  // The pointer shows in the middle of the canvas.
  const Region pointerArea{(kCanvasLeft + kCanvasRight) / 2 - 60, (kCanvasTop + kCanvasBottom) / 2 - 60,
                           (kCanvasLeft + kCanvasRight) / 2 + 80, (kCanvasTop + kCanvasBottom) / 2 + 80};
  Click(a, kPointerButtonX, kToolbarY);
  alice = Grab(a, "alice-pointer.png");
  ASSERT_GT(InkOf(alice, pointerArea, kBlue).pixels, 50) << "no pointer at alice";
  BobShows(alice, "bob-pointer.png", pointerArea, kBlue);

  // The eraser, drawn across the rectangle only, takes it off bob's board.
  Click(a, kEraserButtonX, kToolbarY);
  Drag(a, {{780, 250}, {800, 270}, {820, 290}});
  alice = Grab(a, "alice-erased.png");
  EXPECT_EQ(InkOf(alice, kRectangleArea, kRed).pixels, 0) << "the rectangle is still at alice";
  BobShows(alice, "bob-erased.png", kRectangleArea, kRed, true);
  // The rest stays.
  EXPECT_TRUE(Same(InkOf(alice, kStrokeArea, kDark), InkOf(Grab(bob, "bob-erased.png"), kStrokeArea, kDark)));

  // bob leaves; alice draws 30 long strokes meanwhile.
  ASSERT_EQ(hosts.bob.Stop(SIGTERM, 20s), 0);
  ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 1; }, 20s, 100ms));
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  Click(a, kPenButtonX, kToolbarY);
  for (int s = 0; s < 30; ++s) {
    std::vector<std::pair<int, int>> line;
    // 121 points, 8 bytes each: some may merge on a loaded machine and
    // the board still passes 20,000 bytes.
    for (int i = 0; i <= 120; ++i)
      line.emplace_back(260 + i * 10, 550 + s * 8 + int(4 * std::sin(i / 2.5 + s)));
    Drag(a, line);
  }
  alice = Grab(a, "alice-strokes.png");
  ASSERT_GT(InkOf(alice, kStrokesArea, kAny).pixels, 30 * 1000) << "the strokes are not at alice";

  // bob enters again: his board shows the whole of alice's.
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, camera));
  bobWindow = bob.MainWindow();
  ASSERT_TRUE(bobWindow) << bob.ClientOutput();
  OpenWhiteboard(bob, *bobWindow);
  BobShows(alice, "bob-back.png", kStrokesArea, kAny);
  BobShows(alice, "bob-back.png", kStrokeArea, kDark);
  BobShows(alice, "bob-back.png", kTextArea, kAny);
  EXPECT_EQ(InkOf(Grab(bob, "bob-back.png"), kRectangleArea, kRed).pixels, 0);
  // What alice's program sent him was the whole board, over 20,000 bytes.
  const std::string log =
      CZqKernel_String::Ansi2UTF8(testsupport::readFile(a.ClientHome() / "Tandora_log.txt"));
  const size_t at = log.rfind("白板内容");
  ASSERT_NE(at, std::string::npos) << "alice's program never sent the board:\n" << log;
  const long sent = std::atol(log.c_str() + at + std::string("白板内容").size());
  std::printf("alice's board as bob entered again: %ld bytes\n", sent);
  EXPECT_GT(sent, 20000);
}

}  // namespace
