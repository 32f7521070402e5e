// Votes and the sign-in through the real programs: alice (chairman) and
// carol, each with a Tandora of her own, on host A, bob on host B
// (MeetingHosts.h), driven with xdotool through the menus and the dialogs.
// alice makes a named single-choice vote of three options and publishes
// it; bob and carol each tick another option and cast, bob's second ballot
// is refused; alice ends the vote and its result shows one, one and none,
// with the shares and the voters, as the server's database holds the
// ballots. alice runs an asked sign-in of one minute: bob agrees through the
// link in his chat, carol does not answer; the count-down ends it, the
// history holds it, and its export names alice as the chairman and bob. The
// screens go to build/artifacts/votes.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "MeetingScreens.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
namespace fs = std::filesystem;

namespace {

const std::string kCamera = "color=c=gray:s=320x240:r=5";
const std::string kQuestion = "lunch";
const std::vector<std::string> kOptions = {"rice", "noodles", "bread"};

// Dark text on the dialogs' light ground.
const Match kInk = [](int r, int g, int b) { return r < 90 && g < 90 && b < 90; };

// The ground of a chosen row.
const Match kChosen = [](int r, int g, int b) { return b > 150 && r < 110 && g > 80 && g < 180; };

// The links of a chat question.
const Match kLink = [](int r, int g, int b) { return r > 200 && g < 70 && b < 70; };
const std::string kSignInText = "morning";

// A window's place on its screen.

class VotesSignInEndToEnd : public TwoHostTest {
 protected:
  std::vector<std::string> Tools() const override { return {"sqlite3", "xprop"}; }

  // The entry of "数据功能" that opens `title` in `client`'s window
  // (the shared menu walk, from `from` Down keys outward).
  std::optional<testx11::Window> Open(const Child& client, const Host& host, const testx11::Window& main,
                                      const std::string& title, int from) {
    return OpenFromMenu(host, main, "alt+f", from, title, &client);
  }
  // A click at (x, y) of the window's own area.
  void ClickIn(const Host& host, const testx11::Window& w, int x, int y) {
    host.X("xdotool mousemove --window " + w.id + " " + std::to_string(x) + " " + std::to_string(y) +
           " click 1");
  }
  void Keys(const Host& host, const std::string& keys) { host.X("xdotool key --delay 150 " + keys); }
  void Type(const Host& host, const std::string& text) { host.X("xdotool type --delay 80 '" + text + "'"); }
  // Clicks the row of a list at (x, y) once it is drawn, until it shows
  // chosen (a list redrawn by its timer chooses nothing).
  bool SelectRow(const Host& host, int x, int y, const std::string& file) {
    const Region row{x - 60, y - 8, x + 60, y + 8};
    if (WaitForBox(
            host, file, kInk, [](const Box& b) { return b.pixels > 20; }, 20s, row)
            .pixels <= 20)
      return false;
    return waitUntil(
        [&] {
          Click(host, x, y);
          return BoxOf(Grab(host, file), kChosen, row).pixels > 500;
        },
        20s, 300ms);
  }
  // In the voting dialog `w` of `client`: the vote chosen, option `option`
  // ticked, the ballot cast and its answer closed.
  void Cast(const Child& client, const Host& host, const testx11::Window& w, int option,
            const std::string& who) {
    host.X("xdotool windowactivate --sync " + w.id);
    const Place p = PlaceOf(host, w);
    ASSERT_TRUE(SelectRow(host, p.x + 100, p.y + 24, who + "-voting.png"))
        << "the vote is not listed at " << who;
    const int y = p.y + 215 + 30 * option;
    ASSERT_GT(WaitForBox(
                  host, who + "-voting.png", kInk, [](const Box& b) { return b.pixels > 10; }, 10s,
                  Region{p.x + 5, y - 8, p.x + 80, y + 8})
                  .pixels,
              10)
        << "no options at " << who;
    Click(host, p.x + 20, y);
    Grab(host, who + "-ticked.png");
    Click(host, p.x + 300, p.y + 377);
    ASSERT_TRUE(WaitForOwn(client, host, "提示")) << who << "'s ballot got no answer";
    Grab(host, who + "-ballot.png");
    ASSERT_TRUE(Acknowledge(client, host));
  }
  // The answer of the server's database to `query`.
  std::string Sql(const std::string& query) {
    for (const auto& entry : fs::recursive_directory_iterator(hosts.server)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".db" && ext != ".mdb" && ext != ".sqlite") continue;
      const std::string out =
          testx11::Shell("sqlite3 '" + entry.path().string() + "' \"" + query + "\" 2>/dev/null");
      if (!out.empty()) return out;
    }
    return {};
  }

  // "投票管理", "在线投票" and "会议签到" in "数据功能": the Down keys from
  // the first enabled entry as the menus stand today.
  static constexpr int kVoteListDowns = 5, kVotingDowns = 6, kSignInDowns = 7;
  std::optional<testx11::Window> aliceWindow, bobWindow, carolWindow;
};

TEST_F(VotesSignInEndToEnd, VoteAndSignIn) {
  const auto started = StartAliceAndBob(TANDORA_PATH, kCamera);
  ASSERT_TRUE(started.failure.empty()) << started.failure;
  bobWindow = started.bob;
  ASSERT_TRUE(hosts.StartCarolClient(TANDORA_PATH, kCamera));
  carolWindow = hosts.MainWindowOf(hosts.carolClient, a);
  ASSERT_TRUE(carolWindow) << hosts.CarolOutput();
  aliceWindow = hosts.MainWindowOf(hosts.alice, a);
  ASSERT_TRUE(aliceWindow);
  ASSERT_NE(aliceWindow->id, carolWindow->id);
  ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 3; }, 30s, 100ms))
      << "not all three in the room";

  // alice's new vote: named, single choice, three options.
  const auto list = Open(hosts.alice, a, *aliceWindow, "投票管理", kVoteListDowns);
  ASSERT_TRUE(list) << "no vote list";
  Grab(a, "alice-vote-list.png");
  Keys(a, "Tab space");
  const auto edit = WaitForOwn(hosts.alice, a, "投票");
  ASSERT_TRUE(edit) << "no vote dialog";
  Keys(a, "Tab space Tab");
  Type(a, kQuestion);
  Keys(a, "Tab space space space");
  const Place e = PlaceOf(a, *edit);
  for (size_t k = 0; k < kOptions.size(); ++k) {
    const int y = e.y + 81 + 30 * static_cast<int>(k);
    // The first click chooses the cell, a second (not a double click) edits it.
    a.X("xdotool mousemove " + std::to_string(e.x + 210) + " " + std::to_string(y) +
        " click --repeat 2 --delay 700 1");
    Type(a, kOptions[k]);
    Keys(a, "Return");
  }
  Grab(a, "alice-vote-edit.png");
  Click(a, e.x + 221, e.y + 277);
  ASSERT_TRUE(Acknowledge(hosts.alice, a)) << "no question before saving";
  ASSERT_TRUE(waitUntil([&] { return hosts.WindowsOf(hosts.alice, a, "投票").empty(); }, 10s, 100ms));
  ASSERT_TRUE(waitUntil([&] { return !Sql("SELECT msg FROM t_vote_main").empty(); }, 10s, 200ms));
  const Place l = PlaceOf(a, *list);
  ASSERT_TRUE(SelectRow(a, l.x + 102, l.y + 23, "alice-vote-saved.png")) << "the vote is not listed";
  Click(a, l.x + 307, l.y + 297);
  ASSERT_TRUE(Acknowledge(hosts.alice, a)) << "no question before publishing";
  ASSERT_TRUE(waitUntil([&] { return Sql("SELECT status FROM t_vote_main") == "1\n"; }, 10s, 200ms))
      << Sql("SELECT * FROM t_vote_main");
  Grab(a, "alice-vote-published.png");

  // bob ticks A and carol B, each casts once; bob's second ballot is
  // refused.
  const auto bobVoting = Open(hosts.bob, bob, *bobWindow, "正在投票列表", kVotingDowns);
  ASSERT_TRUE(bobVoting) << "no voting at bob";
  const auto carolVoting = Open(hosts.carolClient, a, *carolWindow, "正在投票列表", kVotingDowns);
  ASSERT_TRUE(carolVoting) << "no voting at carol";
  Cast(hosts.bob, bob, *bobVoting, 0, "bob");
  Cast(hosts.carolClient, a, *carolVoting, 1, "carol");
  if (HasFailure()) return;
  ASSERT_TRUE(waitUntil([&] { return Sql("SELECT COUNT(*) FROM t_vote_slave_user") == "2\n"; }, 10s, 200ms));
  const Place bv = PlaceOf(bob, *bobVoting);
  bob.X("xdotool windowactivate --sync " + bobVoting->id);
  Click(bob, bv.x + 300, bv.y + 377);
  ASSERT_TRUE(WaitForOwn(hosts.bob, bob, "提示")) << "bob's second ballot got no answer";
  Grab(bob, "bob-second-ballot.png");
  ASSERT_TRUE(Acknowledge(hosts.bob, bob));
  EXPECT_EQ(
      Sql("SELECT v.votename, u.username FROM t_vote_slave_user u JOIN t_vote_slave v ON v.ID = u.checkID "
          "ORDER BY v.votename"),
      "A|bob\nB|carol\n");
  EXPECT_EQ(Sql("SELECT username FROM t_vote_main_user ORDER BY username"), "bob\ncarol\n");

  // The voting dialogs close (each holds its main window meanwhile).
  for (const auto& [client, host, w] :
       {std::tuple<const Child*, const Host*, const testx11::Window*>{&hosts.bob, &bob, &*bobVoting},
        {&hosts.carolClient, &a, &*carolVoting}}) {
    host->X("xdotool windowactivate --sync " + w->id + " key Escape");
    ASSERT_TRUE(
        waitUntil([&] { return hosts.WindowsOf(*client, *host, "正在投票列表").empty(); }, 10s, 100ms));
  }

  // alice ends the vote and opens its result.
  a.X("xdotool windowactivate --sync " + list->id);
  ASSERT_TRUE(SelectRow(a, l.x + 102, l.y + 23, "alice-vote-end.png"));
  Click(a, l.x + 307, l.y + 297);
  ASSERT_TRUE(Acknowledge(hosts.alice, a)) << "no question before ending";
  ASSERT_TRUE(waitUntil([&] { return Sql("SELECT status FROM t_vote_main") == "2\n"; }, 10s, 200ms))
      << Sql("SELECT * FROM t_vote_main");
  a.X("xdotool windowactivate --sync " + list->id + " key Escape");
  ASSERT_TRUE(waitUntil([&] { return hosts.WindowsOf(hosts.alice, a, "投票管理").empty(); }, 10s, 100ms));
  const auto aliceVoting = Open(hosts.alice, a, *aliceWindow, "正在投票列表", kVotingDowns);
  ASSERT_TRUE(aliceVoting) << "no voting at alice";
  const Place av = PlaceOf(a, *aliceVoting);
  ASSERT_TRUE(SelectRow(a, av.x + 100, av.y + 24, "alice-voting.png")) << "the vote is not listed at alice";
  Click(a, av.x + 387, av.y + 377);
  const auto result = WaitForOwn(hosts.alice, a, "查看投票");
  ASSERT_TRUE(result) << "no result";
  const Place r = PlaceOf(a, *result);
  // Its rows A, B, C: a count and a share in each, the voter's name in A's
  // and B's only.
  // A cell's text, from the column's left edge.
  auto cell = [&](int column, int row) {
    const int x = r.x + column, y = r.y + 52 + 30 * row;
    return Region{x + 2, y - 8, x + 70, y + 8};
  };
  ASSERT_GT(
      WaitForBox(
          a, "alice-vote-result.png", kInk, [](const Box& b) { return b.pixels > 10; }, 20s, cell(11, 2))
          .pixels,
      10)
      << "the result shows no rows";
  const std::string shown = Grab(a, "alice-vote-result.png");
  for (int row = 0; row < 3; ++row) {
    EXPECT_GT(BoxOf(shown, kInk, cell(261, row)).pixels, 5) << "no count in row " << row;
    EXPECT_GT(BoxOf(shown, kInk, cell(361, row)).pixels, 5) << "no share in row " << row;
    const int voters = BoxOf(shown, kInk, cell(462, row)).pixels;
    if (row < 2)
      EXPECT_GT(voters, 10) << "no voter in row " << row;
    else
      EXPECT_EQ(voters, 0) << "a voter in row " << row;
  }
  a.X("xdotool windowactivate --sync " + result->id + " key Escape");
  ASSERT_TRUE(waitUntil([&] { return hosts.WindowsOf(hosts.alice, a, "查看投票").empty(); }, 10s, 100ms));
  a.X("xdotool windowactivate --sync " + aliceVoting->id + " key Escape");
  ASSERT_TRUE(waitUntil([&] { return hosts.WindowsOf(hosts.alice, a, "正在投票列表").empty(); }, 10s, 100ms));

  // alice's asked sign-in of one minute.
  const auto signIn = Open(hosts.alice, a, *aliceWindow, "会议签到", kSignInDowns);
  ASSERT_TRUE(signIn) << "no sign-in dialog";
  const Place s = PlaceOf(a, *signIn);
  Click(a, s.x + 308, s.y + 52);
  Type(a, kSignInText);
  // The manner's list, closed, takes Down to its next entry: asked.
  Keys(a, "Tab Down");
  Grab(a, "alice-sign-in.png");
  Click(a, s.x + 421, s.y + 339);
  const auto startedAt = std::chrono::steady_clock::now();

  // bob agrees through the link in his chat pane ("同意", left of
  // "不同意"); carol does not answer.
  const Region chatPane{0, 860, 1919, 1030};
  const Box links = WaitForBox(
      bob, "bob-sign-in-asked.png", kLink, [](const Box& b) { return b.pixels > 40; }, 30s, chatPane);
  ASSERT_GT(links.pixels, 40) << "no sign-in question in bob's chat";
  Click(bob, links.left + 10, static_cast<int>(links.CentreY()));
  Grab(bob, "bob-sign-in-agreed.png");

  // The count-down ends it after its minute.
  ASSERT_TRUE(WaitForOwn(hosts.alice, a, "提示", 100s)) << "the sign-in did not end";
  EXPECT_GT(std::chrono::steady_clock::now() - startedAt, 55s) << "ended before its minute";
  Grab(a, "alice-sign-in-ended.png");
  ASSERT_TRUE(Acknowledge(hosts.alice, a));
  EXPECT_NE(Sql("SELECT userNames FROM t_signmanager").find("alice(主席),bob"), std::string::npos)
      << Sql("SELECT * FROM t_signmanager");

  // The history shows it, and its export holds alice as the chairman and bob.
  a.X("xdotool windowactivate --sync " + signIn->id);
  Click(a, s.x + 206, s.y - 7);
  Grab(a, "alice-sign-in-history.png");
  Click(a, s.x + 500, s.y + 339);
  const auto chooser = WaitForOwn(hosts.alice, a, "导出数据");
  ASSERT_TRUE(chooser) << "no file chooser";
  const fs::path file = a.dir / "SignInfo.xlsx";
  Keys(a, "ctrl+a");
  Type(a, file.string());
  Keys(a, "Return");
  ASSERT_TRUE(WaitForOwn(hosts.alice, a, "提示")) << "the export gave no answer";
  Grab(a, "alice-sign-in-exported.png");
  ASSERT_TRUE(Acknowledge(hosts.alice, a));
  const std::string strings = testx11::Shell(
      "python3 -c \"import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read('xl/sharedStrings.xml')"
      ".decode())\" '" +
      file.string() + "'");
  EXPECT_NE(strings.find("alice(主席)"), std::string::npos) << strings;
  EXPECT_NE(strings.find("bob"), std::string::npos) << strings;
  EXPECT_EQ(strings.find("carol"), std::string::npos) << strings;
}

}  // namespace
