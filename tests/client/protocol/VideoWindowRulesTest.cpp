// The video windows' rules: the window a video takes, titles, the context
// menu, drops, panes under the cursor, the polling step and the dialogs'
// checks.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "client/protocol/VideoDialogRules.h"
#include "client/protocol/VideoPolling.h"
#include "client/protocol/VideoWindowRules.h"

using namespace videowindows;

TEST(VideoWindowRulesTest, ANewVideoTakesTheFirstFreeWindowFromTheCursor) {
  struct Case {
    int cursor;
    bool smallOpen;
    int panes;
    std::set<int> busy;
    int expected;
  } cases[] = {
      {4, true, 9, {0, 1}, 2},                          // k = 1: 0 and 1 busy, 2 free
      {3, false, 9, {3, 4, 5, 6, 7, 8, 9, 10, 11}, 3},  // all busy: the cursor's
      {0, true, 9, {}, 0},
      {2, true, 9, {0, 1, 2}, 2},
      {-4, true, 9, {}, 0},               // a cursor below 0 wraps up
      {7, false, 9, {3}, 4},              // first free up to the cursor
      {7, false, 9, {3, 4, 5, 6, 7}, 8},  // then after it
      {40, false, 4, {3, 4, 5, 6}, 6},    // the cursor past the panes: the last
      {0, false, 4, {}, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindFreeVideoWindow(c.cursor, c.smallOpen, c.panes, [&](int w) { return c.busy.count(w) > 0; }),
              c.expected)
        << c.cursor << (c.smallOpen ? " small" : " panes");
}

TEST(VideoWindowRulesTest, TheRotatingChoiceWrapsInsideItsWindows) {
  // Four panes from cursor 3: 3, 4, 5, 6, 3.
  int cursor = 3;
  std::vector<int> windows;
  for (int i = 0; i < 5; ++i) {
    const NextWindow next = NextVideoWindow(cursor, false, 4);
    windows.push_back(next.window);
    cursor = next.cursor;
  }
  EXPECT_EQ(windows, (std::vector<int>{3, 4, 5, 6, 3}));
  // The small windows modulo 3, whatever the cursor.
  EXPECT_EQ(NextVideoWindow(2, true, 9), (NextWindow{2, 0}));
  EXPECT_EQ(NextVideoWindow(7, true, 9), (NextWindow{1, 2}));
  EXPECT_EQ(NextVideoWindow(-1, true, 9), (NextWindow{2, 0}));
  // A cursor outside the panes (a small window's, or beyond a smaller
  // split) takes the first pane; no pane count divides by zero.
  EXPECT_EQ(NextVideoWindow(1, false, 4), (NextWindow{3, 4}));
  EXPECT_EQ(NextVideoWindow(12, false, 4), (NextWindow{3, 4}));
  EXPECT_EQ(NextVideoWindow(5, false, 0), (NextWindow{3, 3}));
  EXPECT_EQ(NextSplitPane(5, 4), (NextWindow{4, 6}));
  EXPECT_EQ(NextSplitPane(5, 0), (NextWindow{3, 6}));
  EXPECT_EQ(AdvanceCursor(6, false, 4), 3);
  EXPECT_EQ(AdvanceCursor(0, false, 4), 5);  // (0 - 2) mod 4 is 2, never negative
  EXPECT_EQ(AdvanceCursor(2, true, 4), 0);
  EXPECT_EQ(Mod(-7, 3), 2);
  EXPECT_EQ(Mod(7, 0), 0);
}

TEST(VideoWindowRulesTest, SmallWindowsTakeNamesAndKeepTheirCaptionsForCommands) {
  struct Case {
    int window;
    const char* text;
    std::optional<std::string> expected;
  } cases[] = {
      {1, "关闭视频", "远程视频2"},  {0, "", "远程视频1"},          {2, "0012张三", "0012张三"},
      {2, "字幕显示", "0001甲"},     {2, "录制远程视频", "0001甲"}, {2, "远程云台控制", "0001甲"},
      {2, "单路视频全屏", "0001甲"}, {2, "分屏视频全屏", "0001甲"}, {2, "分屏屏幕同步", "0001甲"},
      {2, "本地视频", "本地视频"},   {3, "0012张三", std::nullopt}, {-1, "关闭视频", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SmallWindowTitle(c.window, c.text, "0001甲"), c.expected) << c.text;
}

TEST(VideoWindowRulesTest, TheContextMenuListsCamerasThenTheWindowCommands) {
  const auto texts = [](const MenuFacts& f) {
    std::vector<std::string> t;
    for (const MenuItem& i : VideoMenuItems(f)) t.push_back(i.text);
    return t;
  };
  // No camera on and hardware decoding: the menu starts with the close.
  EXPECT_EQ(texts({.camerasOn = {}, .hardwareDecoding = 1}),
            (std::vector<std::string>{"关闭视频", "字幕显示", "录制远程视频", "远程云台控制", "单路视频全屏",
                                      "分屏视频全屏"}));
  EXPECT_EQ(texts({.camerasOn = {"01a", "02b"}, .chairman = true}),
            (std::vector<std::string>{"01a", "02b", "本地视频", "关闭视频", "字幕显示", "录制远程视频",
                                      "分屏屏幕同步", "远程云台控制", "单路视频全屏", "分屏视频全屏"}));
  EXPECT_EQ(texts({.camerasOn = {}, .hardwareDecoding = 1, .onLargePane = true}).back(), "单路视频全屏");
  EXPECT_EQ(texts({.camerasOn = {}, .hardwareDecoding = 1, .fullScreenLayout = true}).back(), "远程云台控制");
  const auto items =
      VideoMenuItems({.camerasOn = {}, .subtitleShown = true, .chairman = true, .splitScreenSync = true});
  EXPECT_TRUE(items[2].checkable && items[2].checked);   // 字幕显示
  EXPECT_TRUE(items[3].checkable && !items[3].checked);  // 录制远程视频, not recording
  EXPECT_TRUE(items[4].checkable && items[4].checked);   // 分屏屏幕同步
  const auto recording = VideoMenuItems({.camerasOn = {}, .hardwareDecoding = 1, .remoteRecording = true});
  EXPECT_EQ(recording[2], (MenuItem{"录制远程视频", true, true}));
  EXPECT_FALSE(recording[1].checked);  // the subtitle keeps its own mark

  // Ids are consecutive from 9012 and checked against the menu built.
  EXPECT_EQ(MenuIndex(9012, 5), 0u);
  EXPECT_EQ(MenuIndex(9016, 5), 4u);
  EXPECT_EQ(MenuIndex(9017, 5), std::nullopt);
  EXPECT_EQ(MenuIndex(9011, 5), std::nullopt);
  EXPECT_EQ(MenuIndex(12013, 5000), std::nullopt);

  for (const char* text : {"0012张三", "关闭视频"}) EXPECT_TRUE(SendsVideoSlotSync(text)) << text;
  for (const char* text : {"字幕显示", "录制远程视频", "本地视频", "远程云台控制", "单路视频全屏",
                           "分屏视频全屏", "分屏屏幕同步", ""})
    EXPECT_FALSE(SendsVideoSlotSync(text)) << text;
}

TEST(VideoWindowRulesTest, ADropSwapsOnlyBetweenTwoVideoWindows) {
  EXPECT_EQ(PlanDrop(4, "01a", 7, true, "02b"), (Drop{4, 7, "01a", "02b"}));
  EXPECT_EQ(PlanDrop(4, "01a", 7, true, ""), (Drop{4, 7, "01a", "关闭视频"}));
  EXPECT_EQ(PlanDrop(4, "01a", 4, true, "01a"), std::nullopt);          // onto itself
  EXPECT_EQ(PlanDrop(4, "01a", 7, false, "02b"), std::nullopt);         // not a video window
  EXPECT_EQ(PlanDrop(std::nullopt, "", 7, true, "02b"), std::nullopt);  // released without a drag
  EXPECT_EQ(PlanDrop(4, "01a", std::nullopt, false, ""), std::nullopt);
}

TEST(VideoWindowRulesTest, TheCursorIsOnAPaneWithItsCaptionButNotOnARemoteBody) {
  PaneRects p;
  p.captionHeight = 17;
  p.localVideo = {0, 100, 200, 100};
  p.userInfo = {0, 300, 200, 300};
  p.userControl = {0, 220, 200, 60};
  p.text = {0, 700, 1000, 200};
  p.remote = {{1600, 100, 300, 120}, {1600, 260, 300, 120}, {1600, 400, 300, 120}};
  p.smallOpen = true;
  struct Case {
    int x, y;
    bool textOpen, expected;
  } cases[] = {
      {10, 285, false, true},     // the user information pane's caption bar
      {10, 281, false, true},     // 19 above it: still its caption
      {10, 150, false, true},     // the local video
      {10, 800, false, false},    // the text pane while closed
      {10, 800, true, true},      // and while open
      {1650, 90, false, true},    // a remote pane's caption strip
      {1650, 150, false, false},  // its body
      {1000, 500, false, false},
  };
  for (const Case& c : cases) {
    p.textOpen = c.textOpen;
    EXPECT_EQ(IsCursorOverPane(c.x, c.y, p), c.expected) << c.x << "," << c.y;
  }
  p.smallOpen = false;
  EXPECT_FALSE(IsCursorOverPane(1650, 90, p));
}

TEST(VideoWindowRulesTest, PollingSlotsAndWindowUsers) {
  EXPECT_EQ(BuildPollingSlots(3, 0), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(BuildPollingSlots(3, 1), (std::vector<int>{4, 5}));  // the first window left alone
  EXPECT_TRUE(BuildPollingSlots(1, 1).empty());
  EXPECT_EQ(BuildPollingSlots(30, 0).size(), 25u);  // no slot past the last pane
  const std::vector<WindowUser> shown = {{"01a", 3}, {"02b", 4}, {"03c", 0}};
  EXPECT_EQ(CollectWindowUsers(true, shown, {4}), (std::vector<WindowUser>{{"01a", 3}, {"03c", 0}}));
  EXPECT_TRUE(CollectWindowUsers(false, shown, {}).empty());
  for (auto [seconds, ms] : {std::pair{0, 1000}, {-5, 1000}, {1, 1000}, {7, 7000}})
    EXPECT_EQ(PollingPeriodMs(seconds), ms) << seconds;
}

namespace {

// Windows that remember whom they show, and what was sent.
class FakeWindows : public PollingWindows {
 public:
  std::set<std::string> present;
  std::map<int, std::string> windows;
  std::vector<std::string> unsubscribed, subtitles;

  bool IsPresent(const std::string& user) override { return present.count(user) > 0; }
  int WindowsShowing(const std::string& user) override {
    int n = 0;
    for (auto& [w, u] : windows) n += u == user;
    return n;
  }
  void UnsubscribeVideo(const std::string& user) override { unsubscribed.push_back(user); }
  void Show(int window, const std::string& user) override { windows[window] = user; }
  void MarkSubtitle(int window, const std::string& user) override {
    subtitles.push_back(std::to_string(window) + user);
  }
  std::vector<std::string> Shown(const std::vector<int>& ws) {
    std::vector<std::string> r;
    for (int w : ws) r.push_back(windows[w]);
    return r;
  }
};

}  // namespace

TEST(VideoPollingTest, ThreeMembersTakeTurnsInTwoSlots) {
  FakeWindows fake;
  fake.present = {"A", "B", "C"};
  VideoPolling polling;
  polling.Start({"C", "A", "B"}, {3, 4});
  const std::vector<std::vector<std::string>> steps = {{"A", "B"}, {"C", "A"}, {"B", "C"}, {"A", "B"}};
  for (const auto& expected : steps) {
    polling.ShowNextGroup(fake, true);
    EXPECT_EQ(fake.Shown({3, 4}), expected);
  }
  EXPECT_EQ(fake.subtitles.front(), "3A");
  // Each video left is unsubscribed: after A,B came C,A (B left), B,C (A left)...
  EXPECT_EQ(fake.unsubscribed, (std::vector<std::string>{"A", "B", "C", "A", "B", "C"}));
}

TEST(VideoPollingTest, MembersWhoLeftAreSkippedAndNobodyLeftChangesNothing) {
  FakeWindows fake;
  fake.present = {"A", "C", "D"};
  VideoPolling polling;
  polling.Start({"A", "B", "C", "D"}, {3, 4});
  polling.ShowNextGroup(fake, false);
  EXPECT_EQ(fake.Shown({3, 4}), (std::vector<std::string>{"A", "C"}));
  polling.ShowNextGroup(fake, false);
  EXPECT_EQ(fake.Shown({3, 4}), (std::vector<std::string>{"D", "A"}));

  fake.present.clear();
  const auto before = fake.windows;
  polling.ShowNextGroup(fake, false);  // 4 x 2 misses end the step
  EXPECT_EQ(fake.windows, before);

  // Two members in one slot rotate; fewer than two do nothing.
  FakeWindows two;
  two.present = {"A", "B"};
  VideoPolling one;
  one.Start({"A", "B"}, {3});
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    one.ShowNextGroup(two, false);
    seen.push_back(two.windows[3]);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "A", "B"}));
  VideoPolling alone;
  alone.Start({"A"}, {3});
  alone.ShowNextGroup(two, false);
  EXPECT_EQ(alone.Slots().front().user, "");
}

TEST(VideoPollingTest, AMemberShownElsewhereKeepsHisSubscription) {
  FakeWindows fake;
  fake.present = {"A", "B", "C"};
  fake.windows[0] = "B";  // B is also in a small window
  VideoPolling polling;
  polling.Start({"A", "B", "C"}, {3});
  polling.ShowNextGroup(fake, false);  // A
  polling.ShowNextGroup(fake, false);  // B
  polling.ShowNextGroup(fake, false);  // C: B is still in window 0
  EXPECT_EQ(fake.unsubscribed, (std::vector<std::string>{"A"}));

  // A selection's first group fills every slot from the first member.
  FakeWindows sel;
  VideoPolling first;
  first.Start({"B", "A"}, {3, 4, 5});
  first.ShowFirstGroup(sel, false);
  EXPECT_EQ(sel.Shown({3, 4, 5}), (std::vector<std::string>{"A", "B", "A"}));
}

using namespace videodialogs;

TEST(VideoDialogRulesTest, SelectionAndPollingLimits) {
  struct Case {
    const char* what;
    Verdict verdict, expected;
  } cases[] = {
      {"25 selected", CheckSelection(Dialog::Selection, true, false, 25), {}},
      {"26 selected",
       CheckSelection(Dialog::Selection, true, false, 26),
       {false, false, "选择用户数量需要小于25，大于25请用轮巡方式", "警告"}},
      {"26 quick",
       CheckSelection(Dialog::Quick, true, false, 26),
       {false, true, "选择用户数量需要小于25，大于25请用轮巡方式", "警告"}},
      {"none selected",
       CheckSelection(Dialog::Selection, true, false, 0),
       {false, false, "请选择用户", "警告"}},
      {"none quick", CheckSelection(Dialog::Quick, true, false, 0), {false, true, "", ""}},
      {"member",
       CheckSelection(Dialog::Selection, false, false, 3),
       {false, false, "只有主席才有该权限", "提示"}},
      {"member allowed", CheckSelection(Dialog::Selection, false, true, 3), {}},
      {"poll 2", CheckPolling(Dialog::Polling, 1, true, false, 2, 1, false), {}},
      {"poll 1",
       CheckPolling(Dialog::Polling, 0, true, false, 1, 1, false),
       {false, false, "选择视频轮巡的用户数需要大于2", "警告"}},
      {"poll 0",
       CheckPolling(Dialog::Polling, 0, true, false, 0, 1, false),
       {false, false, "请选择视频轮巡的用户", "警告"}},
      {"poll 0 quick", CheckPolling(Dialog::Quick, 0, true, false, 0, 1, false), {false, true, "", ""}},
      {"first skipped, 1 per step",
       CheckPolling(Dialog::Polling, 0, true, false, 3, 1, true),
       {false, false, "不轮巡第一个窗口必须轮巡的数量大于1", "警告"}},
      {"first skipped, 2 per step", CheckPolling(Dialog::Polling, 0, true, false, 3, 2, true), {}},
      {"member in control mode",
       CheckPolling(Dialog::Polling, 1, false, false, 3, 2, false),
       {false, false, "主席控制模式不能进行视频轮巡", "提示"}},
      {"member in free mode", CheckPolling(Dialog::Polling, 0, false, false, 3, 2, false), {}},
      {"four audio marks",
       CheckMarks(true, 4, 0),
       {false, true, "多于同步3路音视频，请自行手动设置", "提示"}},
      {"three of each", CheckMarks(true, 3, 3), {}},
      {"marks by a member", CheckMarks(false, 1, 0), {false, false, "只有主席才有该权限", "提示"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.verdict, c.expected) << c.what;
}

TEST(VideoDialogRulesTest, TransferRowsAndModelChoice) {
  const std::vector<MemberRow> members = {{"01me"}, {"02a"}, {"03b", true}, {"04c"}};
  EXPECT_EQ(TransferRows(members, "01me"), (std::vector<size_t>{1, 3}));
  EXPECT_TRUE(TransferRows({{"01me"}}, "01me").empty());  // only the chairman: an empty list
  EXPECT_EQ(CheckTransfer(std::nullopt, members, "01me"), TransferStep::NoChoice);
  EXPECT_EQ(CheckTransfer(9, members, "01me"), TransferStep::NoChoice);
  EXPECT_EQ(CheckTransfer(0, members, "01me"), TransferStep::Self);
  EXPECT_EQ(CheckTransfer(3, members, "01me"), TransferStep::Ask);
  EXPECT_EQ(TransferQuestion("04c"), "用户04c 将具有主席权限，您确定后主席权限将赋予对方，您将失去主席权限");

  EXPECT_EQ(ChosenModel([](int) { return false; }), 101);
  EXPECT_EQ(ChosenModel([](int r) { return r == 1189; }), 105);
  EXPECT_EQ(ChosenModel([](int r) { return r == 1189 || r == 1206; }), 115);  // the later row wins
  std::set<int> models;
  for (const auto& row : kModelRows) models.insert(row.begin(), row.end());
  EXPECT_EQ(models.size(), 15u);
}
