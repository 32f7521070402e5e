// A whole meeting of three through the real programs (MeetingHosts.h):
// alice (chairman) on host A, bob and carol, each with a Tandora of his or
// her own, on host B. One run holds the meeting as people would, step by
// step, each driven through the windows with xdotool and read back at the
// others: all three enter; the chairman switches the cameras and
// microphones on in her member list and each sees the others' pictures,
// bob hears alice's tone; chat goes round; alice shares her screen, bob
// asks for remote control and his click lands on her window of bars, she
// stops the sharing from her bar; alice draws on her whiteboard and bob
// and carol see it; alice's instant notice shows at both; bob leaves and
// enters again and gets her whole board; the DIZ is killed and started
// again and all three come back.
// Every step grabs every member's screen under build/artifacts/whole-meeting
// (also when it fails) and names itself in a failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BarsOnA.h"
#include "MeetingScreens.h"
#include "kernel/CZqKernel_String.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;

namespace {

// The cameras, each its own colour, on for a second and dark for the next.
const std::string kAliceCamera = "color=c=black:s=320x240:r=10,geq=r='255*lt(mod(T\\,2)\\,1)':g=0:b=0";
const std::string kBobCamera = "color=c=black:s=320x240:r=10,geq=r=0:g=0:b='255*lt(mod(T\\,2)\\,1)'";
const std::string kCarolCamera = "color=c=black:s=320x240:r=10,geq=r=0:g='255*lt(mod(T\\,2)\\,1)':b=0";

const Match kRed = [](int r, int g, int b) { return r > 180 && g < 60 && b < 60; };
const Match kBlue = [](int r, int g, int b) { return b > 180 && r < 60 && g < 60; };
const Match kGreen = [](int r, int g, int b) { return g > 180 && r < 60 && b < 60; };
const Match kDark = [](int r, int g, int b) { return r < 110 && g < 110 && b < 110; };

// The video panes: right of the left column (the own preview and the
// member list), above the chat.
constexpr Region kVideoArea{210, 100, 1919, 850};
constexpr int kPicture = 320 * 240;

// The whiteboard tab and the pen of its toolbar; where the stroke goes.
constexpr int kTabX = 600, kTabY = 54, kPenButtonX = 347, kToolbarY = 84;
constexpr Region kStrokeArea{280, 170, 640, 330};

// The notice's default colour, and the bottom of a screen.
const Match kNoticeBlue = [](int r, int g, int b) {
  return std::abs(r - 100) < 30 && std::abs(g - 183) < 30 && std::abs(b - 234) < 30;
};
constexpr Region kBottom{0, 900, 1919, 1079};
// "即时公告" in "数据功能": the Down keys from its first enabled entry.
constexpr int kNoticeDowns = 3;

class WholeMeetingEndToEnd : public BarsOnATest {
 protected:
  void Configure() override {
    // A tone in alice's microphone, for bob's speaker to carry.
    a.toneHz = 440;
    hosts.carolOnB = true;
  }

  // A member: the program, its host, its main window, the name of its
  // screenshots and its program folder.
  struct Member {
    std::string name;
    Child* client = nullptr;
    const Host* host = nullptr;
    std::optional<testx11::Window> window;
    std::filesystem::path home;
  };
  std::vector<Member*> Everyone() { return {&who.alice, &who.bob, &who.carol}; }

  std::string History(const Member& m) {
    return CZqKernel_String::Ansi2UTF8(testsupport::readFile(m.home / "chatMessage.xml"));
  }
  bool HasLineAt(const Member& m, const std::string& sender, const std::string& text) {
    const std::string history = History(m);
    for (size_t at = history.find(text); at != std::string::npos; at = history.find(text, at + 1)) {
      const size_t entry = history.rfind("TXT", at);
      if (sender.empty() || (entry != std::string::npos && history.find(sender + " ", entry) < at))
        return true;
    }
    return false;
  }
  bool HeardAt(const Member& m, const std::string& sender, const std::string& text,
               std::chrono::milliseconds timeout = 20s) {
    return waitUntil([&] { return HasLineAt(m, sender, text); }, timeout, 100ms);
  }
  // `from` says `text` until every other member has it whole.
  bool SayUntilAllHeard(Member& from, const std::string& text, std::chrono::milliseconds timeout = 60s) {
    return waitUntil(
        [&] {
          EXPECT_TRUE(Activate(from)) << from.name << "'s window does not come up";
          Say(*from.host, *from.window, text);
          for (Member* m : Everyone())
            if (m != &from && !HeardAt(*m, from.name, text, 3s)) return false;
          return true;
        },
        timeout, 1ms);
  }

  // The member's window raised (bob and carol share B's screen) and its
  // screen grabbed as <step>-<member>.png.
  std::string Shot(Member& m, const std::string& step) {
    Activate(m);
    return Grab(*m.host, step + "-" + m.name + ".png");
  }
  // The member's main window active on its screen (bob's and carol's
  // share B's), tried until the window manager says so.
  bool Activate(Member& m) {
    if (!m.window) return false;
    const unsigned long id = std::stoul(m.window->id, nullptr, 0);
    return waitUntil(
        [&] {
          m.host->X("xdotool windowactivate --sync " + m.window->id);
          const std::string active = m.host->X("xdotool getactivewindow");
          return !active.empty() && std::stoul(active, nullptr, 0) == id;
        },
        5s, 200ms);
  }
  // Each step names itself in what fails within it and leaves every
  // member's screen, passed or failed.
  void Step(const std::string& name, const std::function<void()>& body) {
    SCOPED_TRACE("step " + name);
    std::printf("step %s\n", name.c_str());
    body();
    for (Member* m : Everyone())
      if (m->client && m->client->Running()) Shot(*m, name);
  }

  // Grabs the member's screen until a video pane has changed twice between
  // `colour` (a block of at least a quarter of a picture) and dark: the
  // camera blinks, so pictures flow.
  bool Flows(Member& m, const std::string& file, const Match& colour,
             std::chrono::milliseconds timeout = 40s) {
    std::optional<bool> shown;
    int changes = 0;
    waitUntil(
        [&] {
          const Box now = BoxOf(Shot(m, file), colour, kVideoArea);
          std::optional<bool> state;
          if (now.pixels >= kPicture / 4)
            state = true;
          else if (now.pixels < kPicture / 20)
            state = false;
          if (state && shown && *state != *shown) ++changes;
          if (state) shown = state;
          return changes >= 2;
        },
        timeout, 100ms);
    return changes >= 2;
  }

  // The chairman clicks a column of a row of her member list (rows from
  // the top, the newest member first; columns 1 microphone, 2 camera,
  // 3 documents).
  void ClickMember(int row, int column) {
    Activate(who.alice);
    Click(a, 128 + (column - 1) * 18, 391 + row * 20);
  }

  void StartMember(Member& m) {
    const bool started = &m == &who.alice ? hosts.StartAlice(TANDORA_PATH, kAliceCamera, clientEnv)
                         : &m == &who.bob ? hosts.StartBob(TANDORA_PATH, kBobCamera, clientEnv)
                                          : hosts.StartCarolClient(TANDORA_PATH, kCarolCamera, clientEnv);
    ASSERT_TRUE(started) << m.name;
    m.window = hosts.MainWindowOf(*m.client, *m.host);
    ASSERT_TRUE(m.window) << m.name << " has no main window:\n"
                          << testsupport::readFile(m.home / "stdout.txt");
  }

  void OpenWhiteboard(Member& m) {
    Activate(m);
    Click(*m.host, kTabX, kTabY);
  }
  // A drag along the points with the left button, each move an event of
  // its own.
  void Drag(const Host& host, const std::vector<std::pair<int, int>>& points) {
    auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    std::string command =
        "xdotool mousemove " + at(points.front().first, points.front().second) + " sleep 0.05 mousedown 1";
    for (size_t i = 1; i < points.size(); ++i)
      command += " sleep 0.01 mousemove " + at(points[i].first, points[i].second);
    host.X(command + " sleep 0.05 mouseup 1");
  }
  // Grabs the member's screen until `region` holds about as much of `kind`
  // as alice's board shows there.
  bool ShowsBoard(Member& m, const std::string& file, const Box& want) {
    Box seen;
    const bool ok = waitUntil(
        [&] {
          seen = BoxOf(Shot(m, file), kDark, kStrokeArea);
          return seen.pixels > 0 && std::abs(seen.left - want.left) <= 1 &&
                 std::abs(seen.top - want.top) <= 1 &&
                 std::abs(seen.pixels - want.pixels) <= std::max(8, want.pixels / 20);
        },
        30s, 300ms);
    if (!ok) ADD_FAILURE() << m.name << "'s board: " << seen.Text() << ", alice's " << want.Text();
    return ok;
  }

  // More of every client's environment: a server gone is found after
  // 5 s of silence instead of 30.
  std::map<std::string, std::string> clientEnv = {{"WIRELAY_SILENCE_MS", "5000"}};
  // The three, filled in once the hosts run.
  struct {
    Member alice, bob, carol;
  } who;
};

TEST_F(WholeMeetingEndToEnd, ThreePeopleHoldAWholeMeeting) {
  who.alice = {"alice", &hosts.alice, &a, {}, a.ClientHome()};
  who.bob = {"bob", &hosts.bob, &hosts.b, {}, hosts.b.ClientHome()};
  who.carol = {"carol", &hosts.carolClient, &hosts.b, {}, hosts.CarolHome()};
  const auto started = std::chrono::steady_clock::now();
  // Only this run's screens in the folder.
  for (const auto& old : std::filesystem::directory_iterator(kArtifacts))
    if (old.path().extension() == ".png") std::filesystem::remove(old.path());

  Step("enter", [&] {
    ASSERT_NO_FATAL_FAILURE(StartMember(who.alice));
    ASSERT_NO_FATAL_FAILURE(StartMember(who.bob));
    ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 30s, 100ms));
    ASSERT_NO_FATAL_FAILURE(StartMember(who.carol));
    ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 3; }, 30s, 100ms))
        << "not all three in the room";
    EXPECT_TRUE(HeardAt(who.alice, "", "bob 已经登陆")) << History(who.alice);
    EXPECT_TRUE(HeardAt(who.alice, "", "carol 已经登陆")) << History(who.alice);
  });
  ASSERT_FALSE(HasFatalFailure());

  Step("cameras-microphones", [&] {
    // Three rows: carol, bob, alice (the newest first).
    for (int row = 0; row < 3; ++row) {
      ClickMember(row, 2);
      ClickMember(row, 1);
    }
    EXPECT_TRUE(Flows(who.alice, "cameras", kBlue)) << "bob's camera at alice";
    EXPECT_TRUE(Flows(who.alice, "cameras", kGreen)) << "carol's camera at alice";
    EXPECT_TRUE(Flows(who.bob, "cameras", kRed)) << "alice's camera at bob";
    EXPECT_TRUE(Flows(who.carol, "cameras", kRed)) << "alice's camera at carol";
    // alice's tone comes out of B's speaker.
    double loudest = -100;
    const bool heard = waitUntil(
        [&] {
          Recording atB;
          if (!atB.Start(*who.bob.host, "speaker")) return false;
          if (!waitUntil([&] { return atB.Size() >= 16000; }, 5s, 20ms)) return false;
          const echotest::Samples s = atB.Take();
          loudest = std::max(loudest, echotest::EnergyDb(s, s.size() / 2, s.size()));
          return loudest > -40;
        },
        40s, 1ms);
    EXPECT_TRUE(heard) << "alice's tone at B: " << loudest << " dB";
  });

  Step("chat", [&] {
    EXPECT_TRUE(SayUntilAllHeard(who.alice, "大家好，会议开始"));
    EXPECT_TRUE(SayUntilAllHeard(who.bob, "收到，声音清楚"));
    EXPECT_TRUE(SayUntilAllHeard(who.carol, "我也在"));
  });

  Step("screen-share", [&] {
    // alice shares her screen (the screen cell of her row) with a window
    // of bars on it; bob sees the bars.
    ASSERT_TRUE(ShowBars());
    ClickMember(2, 4);
    Activate(who.bob);
    Box bar = WaitForBar("screen-share-bob.png", true);
    ASSERT_GT(bar.pixels, 500) << "the bars never showed at bob";
    // bob asks for remote control, alice agrees, bob's click lands on her
    // window at the point he clicked.
    PressControlButton(bar);
    ASSERT_TRUE(AnswerYes(a)) << "alice was not asked";
    Activate(who.bob);
    bar = WaitForBar("screen-share-control-bob.png", true);
    ASSERT_GT(bar.pixels, 500);
    pattern->Focus();
    BobClicks(bar, kPatternX + 100, kPatternY + 50);
    const auto events = pattern->WaitEvents(1, 20s);
    ASSERT_FALSE(events.empty()) << "bob's click did not land";
    EXPECT_EQ(events.front().kind, testx11::PatternWindow::Event::Kind::ButtonDown);
    EXPECT_NEAR(events.front().rootX, kPatternX + 100, 3);
    EXPECT_NEAR(events.front().rootY, kPatternY + 50, 3);
    PressControlButton(bar);
    Shot(who.alice, "screen-share-sharing");
    // alice stops with her share bar's last button.
    a.X("xdotool mousemove 960 1");
    std::optional<ScreenPlace> place;
    ASSERT_TRUE(waitUntil([&] { return (place = ShareBarPlace(a)) && place->y == 0; }, 20s, 100ms))
        << "no share bar at alice";
    Click(a, kShareBarStopX, kShareBarButtonY);
    ASSERT_TRUE(AnswerYes(a)) << "alice was not asked to stop";
    pattern.reset();
    EXPECT_TRUE(waitUntil([&] { return !ShareBarPlace(a).has_value(); }, 20s, 200ms)) << "the bar stayed";
  });

  Box board;
  Step("whiteboard", [&] {
    // alice switches her documents on (her row is the last) and draws a
    // pen stroke on her board; bob and carol see it where she drew it.
    ClickMember(2, 3);
    OpenWhiteboard(who.bob);
    OpenWhiteboard(who.carol);
    OpenWhiteboard(who.alice);
    Click(a, kPenButtonX, kToolbarY);
    std::vector<std::pair<int, int>> stroke;
    for (int i = 0; i <= 30; ++i) stroke.emplace_back(300 + i * 10, 250 + int(50 * std::sin(i / 5.0)));
    Drag(a, stroke);
    board = BoxOf(Shot(who.alice, "whiteboard"), kDark, kStrokeArea);
    ASSERT_GT(board.pixels, 200) << "no stroke at alice";
    ShowsBoard(who.bob, "whiteboard", board);
    ShowsBoard(who.carol, "whiteboard", board);
  });

  Step("notice", [&] {
    // alice's instant notice of 10 s at the bottom ("数据功能" >
    // "即时公告"): a notice window at bob and at carol in its colour.
    const auto dialog =
        OpenFromMenu(a, *who.alice.window, "alt+f", kNoticeDowns, "即时公告设置", &hosts.alice);
    ASSERT_TRUE(dialog) << "no notice dialog";
    a.X("xdotool type --delay 80 '会议即将开始请大家准备'");
    a.X("xdotool key --delay 150 Tab Tab Tab Down Down Tab ctrl+a");
    a.X("xdotool type --delay 80 '10'");
    a.X("xdotool key --delay 150 Tab Tab Tab space");
    for (Member* m : {&who.bob, &who.carol})
      EXPECT_TRUE(
          waitUntil([&] { return !hosts.WindowsOf(*m->client, *m->host, "即时公告").empty(); }, 30s, 300ms))
          << "no notice at " << m->name;
    const Box seen = WaitForBox(
        hosts.b, "notice-b.png", kNoticeBlue, [](const Box& b) { return b.pixels > 3000; }, 20s, kBottom);
    EXPECT_GT(seen.pixels, 3000) << "no notice on B's screen: " << seen.Text();
  });

  // Still to come in this run, each driven as its own end-to-end test
  // drives it: co-browsing (alice's address and link followed at bob and
  // carol; after a click into the page alice's window did not come up
  // again for the keys of the later steps), the banner, a document, a vote
  // and a sign-in, files, a movie, text to speech and a subtitle.

  Step("bob-enters-again", [&] {
    ASSERT_EQ(hosts.bob.Stop(SIGTERM, 20s), 0);
    EXPECT_TRUE(HeardAt(who.alice, "", "bob 已经退出")) << History(who.alice);
    ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms));
    ASSERT_NO_FATAL_FAILURE(StartMember(who.bob));
    ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 3; }, 30s, 100ms));
    if (board.pixels > 0) {
      OpenWhiteboard(who.bob);
      ShowsBoard(who.bob, "bob-enters-again-board", board);
    }
    EXPECT_TRUE(SayUntilAllHeard(who.bob, "我又回来了"));
  });

  Step("server-restart", [&] {
    ASSERT_TRUE(hosts.diz.Signal(SIGKILL));
    ASSERT_EQ(hosts.diz.WaitExit(10s), -1 - SIGKILL);
    ASSERT_TRUE(hosts.diz.Start(hosts.server));
    ASSERT_TRUE(hosts.diz.WaitListening()) << hosts.diz.Output();
    EXPECT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 3; }, 90s, 200ms))
        << "not all three back";
    EXPECT_TRUE(SayUntilAllHeard(who.alice, "服务器重启以后", 90s));
    EXPECT_TRUE(SayUntilAllHeard(who.carol, "我也回来了"));
    EXPECT_TRUE(Flows(who.bob, "server-restart", kRed)) << "alice's camera at bob";
    for (Member* m : Everyone()) EXPECT_TRUE(m->client->Running()) << m->name;
  });

  std::printf("the whole meeting took %.0f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace
