// The meeting's first steps and its last: entering, the cameras and
// microphones from the chairman's member list, chat all round, the screen
// shared with remote control, the whiteboard, the instant notice; bob
// leaving and entering again (the board and the page), the server killed
// and started again.
#include "WholeMeeting.h"

namespace wholemeeting {

void WholeMeetingEndToEnd::Enter() {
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
}

void WholeMeetingEndToEnd::CamerasAndMicrophones() {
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
}

void WholeMeetingEndToEnd::Chat() {
  Step("chat", [&] {
    EXPECT_TRUE(SayUntilAllHeard(who.alice, "大家好，会议开始"));
    EXPECT_TRUE(SayUntilAllHeard(who.bob, "收到，声音清楚"));
    EXPECT_TRUE(SayUntilAllHeard(who.carol, "我也在"));
  });
}

void WholeMeetingEndToEnd::ScreenShare() {
  Step("screen-share", [&] {
    // alice shares her screen (the screen cell of her row) with a window
    // of bars on it; bob sees the bars.
    ASSERT_TRUE(ShowBars());
    ClickMember(2, 4);
    Activate(who.bob);
    Box bar = WaitForBar("screen-share-bob.png", true);
    ASSERT_GT(bar.pixels, 500) << "the bars never showed at bob";
    // She stops after the annotation (StopScreenShare), also when what
    // follows here fails.
    sharing = true;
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
  });
}

void WholeMeetingEndToEnd::Whiteboard() {
  Step("whiteboard", [&] {
    // alice switches her documents on (her row is the last) and draws a
    // pen stroke on her board; bob and carol see it where she drew it.
    DocumentsOn();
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
}

void WholeMeetingEndToEnd::Notice() {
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
}

void WholeMeetingEndToEnd::BobEntersAgain() {
  Step("bob-enters-again", [&] {
    ASSERT_EQ(hosts.bob.Stop(SIGTERM, 20s), 0);
    EXPECT_TRUE(HeardAt(who.alice, "", "bob 已经退出")) << History(who.alice);
    ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms));
    ASSERT_NO_FATAL_FAILURE(StartMember(who.bob));
    ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 3; }, 30s, 100ms));
    // He gets alice's board and the page her document shows.
    if (board.pixels > 0 || page) OpenWhiteboard(who.bob);
    if (board.pixels > 0) ShowsBoard(who.bob, "bob-enters-again-board", board);
    if (page) {
      EXPECT_TRUE(ShowsPage(who.bob, "bob-enters-again-page", *page)) << "no page at bob";
    }
    EXPECT_TRUE(SayUntilAllHeard(who.bob, "我又回来了"));
  });
}

void WholeMeetingEndToEnd::ServerRestart() {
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
}

}  // namespace wholemeeting
