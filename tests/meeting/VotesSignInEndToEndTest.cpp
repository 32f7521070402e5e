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

#include "DataDrivers.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
namespace fs = std::filesystem;

namespace {

const std::string kCamera = "color=c=gray:s=320x240:r=5";
const std::string kQuestion = "lunch";
const std::vector<std::string> kOptions = {"rice", "noodles", "bread"};
const std::string kSignInText = "morning";

class VotesSignInEndToEnd : public TwoHostTest {
 protected:
  std::vector<std::string> Tools() const override { return {"sqlite3", "xprop"}; }

  DataDrivers data{*this};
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
  std::optional<testx11::Window> list;
  ASSERT_NO_FATAL_FAILURE(data.PublishVote(hosts.alice, a, *aliceWindow, kQuestion, kOptions, list, "alice"));

  // bob ticks A and carol B, each casts once; bob's second ballot is
  // refused.
  const auto bobVoting = data.OpenVoting(hosts.bob, bob, *bobWindow);
  ASSERT_TRUE(bobVoting) << "no voting at bob";
  const auto carolVoting = data.OpenVoting(hosts.carolClient, a, *carolWindow);
  ASSERT_TRUE(carolVoting) << "no voting at carol";
  data.Cast(hosts.bob, bob, *bobVoting, 0, "bob");
  data.Cast(hosts.carolClient, a, *carolVoting, 1, "carol");
  if (HasFailure()) return;
  ASSERT_TRUE(waitUntil([&] { return Sql("SELECT COUNT(*) FROM t_vote_slave_user") == "2\n"; }, 10s, 200ms));
  data.CastAgain(bob, *bobVoting);
  ASSERT_TRUE(WaitForOwn(hosts.bob, bob, "提示")) << "bob's second ballot got no answer";
  Grab(bob, "bob-second-ballot.png");
  ASSERT_TRUE(Acknowledge(hosts.bob, bob));
  EXPECT_EQ(
      Sql("SELECT v.votename, u.username FROM t_vote_slave_user u JOIN t_vote_slave v ON v.ID = u.checkID "
          "ORDER BY v.votename"),
      "A|bob\nB|carol\n");
  EXPECT_EQ(Sql("SELECT username FROM t_vote_main_user ORDER BY username"), "bob\ncarol\n");

  // The voting dialogs close (each holds its main window meanwhile).
  ASSERT_NO_FATAL_FAILURE(data.Close(hosts.bob, bob, *bobVoting, "正在投票列表"));
  ASSERT_NO_FATAL_FAILURE(data.Close(hosts.carolClient, a, *carolVoting, "正在投票列表"));

  // alice ends the vote and opens its result: its rows A, B, C a count
  // and a share in each, the voter's name in A's and B's only.
  ASSERT_NO_FATAL_FAILURE(data.EndVote(hosts.alice, a, *list, "alice"));
  ASSERT_NO_FATAL_FAILURE(data.ReadResult(hosts.alice, a, *aliceWindow, {true, true, false}, "alice"));

  // alice's asked sign-in of one minute.
  std::optional<testx11::Window> signIn;
  ASSERT_NO_FATAL_FAILURE(data.StartSignIn(hosts.alice, a, *aliceWindow, kSignInText, signIn, "alice"));
  const auto startedAt = std::chrono::steady_clock::now();

  // bob agrees through the link in his chat pane; carol does not answer.
  ASSERT_NO_FATAL_FAILURE(data.AgreeToSignIn(bob, "bob"));

  // The count-down ends it after its minute.
  ASSERT_TRUE(WaitForOwn(hosts.alice, a, "提示", 100s)) << "the sign-in did not end";
  EXPECT_GT(std::chrono::steady_clock::now() - startedAt, 55s) << "ended before its minute";
  Grab(a, "alice-sign-in-ended.png");
  ASSERT_TRUE(Acknowledge(hosts.alice, a));
  EXPECT_NE(Sql("SELECT userNames FROM t_signmanager").find("alice(主席),bob"), std::string::npos)
      << Sql("SELECT * FROM t_signmanager");

  // The history shows it, and its export holds alice as the chairman and bob.
  std::string strings;
  ASSERT_NO_FATAL_FAILURE(
      data.ExportSignIn(hosts.alice, a, *signIn, a.dir / "SignInfo.xlsx", strings, "alice"));
  EXPECT_NE(strings.find("alice(主席)"), std::string::npos) << strings;
  EXPECT_NE(strings.find("bob"), std::string::npos) << strings;
  EXPECT_EQ(strings.find("carol"), std::string::npos) << strings;
}

}  // namespace
