// Co-browsing through the real programs on two hosts (MeetingHosts.h): the
// test serves pages of distinct full-page colours on host A's veth address,
// counting each request by path and host. The chairman alice switches her
// documents on in her member list and both open their co-browsing tab; the
// address alice types (xdotool) shows at bob, her click on the page's link
// brings bob the next page, each page is fetched once per host (nothing is
// echoed back), and a second address opens a new tab at bob. The screens
// go to build/artifacts/cobro.
#include <gtest/gtest.h>

#include <string>

#include "CobroDrivers.h"
#include "MeetingScreens.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
using namespace cobrodrivers;

namespace {

std::string Tail(const std::string& text) {
  return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}

class CobroEndToEnd : public TwoHostTest {
 protected:
  Box WaitFull(const Host& host, const std::string& file, const Match& match) {
    return WaitForBox(
        host, file, match, [](const Box& b) { return b.pixels > kFull; }, 60s, kPage);
  }
};

TEST_F(CobroEndToEnd, AliceBrowsesAndBobFollows) {
  const auto [aliceWindow, bobWindow, failure] = StartAliceAndBob(TANDORA_PATH, "color=c=gray:s=320x240:r=5");
  ASSERT_TRUE(failure.empty()) << failure;
  Site site;
  ASSERT_TRUE(site.Ok());

  // alice's documents on (the third cell of her row), both on the tab.
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  Click(a, 128 + 2 * 18, 391 + 1 * 20);
  bob.X("xdotool windowactivate --sync " + bobWindow->id);
  Click(bob, kCobroTabX, kCobroTabY);
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  Click(a, kCobroTabX, kCobroTabY);
  Grab(a, "alice-tab.png");
  Grab(bob, "bob-tab.png");

  TypeAddress(a, site.Url("/red.html"));
  Box seen = WaitFull(a, "alice-red.png", kPageRed);
  ASSERT_GT(seen.pixels, kFull) << "no page at alice: " << seen.Text() << " " << site.Log() << "\n"
                                << Tail(a.ClientOutput());
  seen = WaitFull(bob, "bob-red.png", kPageRed);
  ASSERT_GT(seen.pixels, kFull) << "no page at bob: " << seen.Text() << " " << site.Log();

  // Her click on the link: the next page at both.
  ClickPage(a);
  seen = WaitFull(a, "alice-green.png", kPageGreen);
  ASSERT_GT(seen.pixels, kFull) << "the link did not open at alice: " << seen.Text();
  seen = WaitFull(bob, "bob-green.png", kPageGreen);
  ASSERT_GT(seen.pixels, kFull) << "bob did not follow: " << seen.Text() << " " << site.Log();

  // Each page once per host: bob's page, moved by alice's records, sent
  // nothing back for alice to load again.
  for (const char* path : {"/red.html", "/green.html"}) {
    EXPECT_EQ(site.Requests(path, kServerAddress), 1) << path << ": " << site.Log();
    EXPECT_EQ(site.Requests(path, kClientAddress), 1) << path << ": " << site.Log();
  }

  // A second address: a new tab, selected, at bob.
  TypeAddress(a, site.Url("/blue.html"));
  seen = WaitFull(bob, "bob-blue.png", kPageBlue);
  ASSERT_GT(seen.pixels, kFull) << "no second page at bob: " << seen.Text();
  EXPECT_EQ(site.Requests("/blue.html", kClientAddress), 1) << site.Log();
  EXPECT_EQ(site.Requests("/green.html", kClientAddress), 1) << site.Log();
  Grab(a, "alice-blue.png");
}

}  // namespace
