// Co-browsing in the whole meeting: alice types the address of a page the
// test serves into her co-browsing tab and clicks its link; bob and carol
// see each page she goes to, each member's page fetched by that member's
// own program. After her click into the page her main window comes up
// again and takes her keys.
#include "CobroDrivers.h"
#include "WholeMeeting.h"

namespace wholemeeting {

using namespace cobrodrivers;

void WholeMeetingEndToEnd::Cobrowse() {
  Step("cobrowse", [&] {
    Site site;
    ASSERT_TRUE(site.Ok());
    // Sharing a page takes the documents right (alice's, from the
    // document step on).
    DocumentsOn();
    for (Member* m : {&who.bob, &who.carol, &who.alice}) {
      ASSERT_TRUE(Activate(*m)) << m->name << "'s window does not come up";
      Click(*m->host, kCobroTabX, kCobroTabY);
    }
    auto showsEverywhere = [&](const std::string& shot, const Match& colour, const std::string& what) {
      for (Member* m : Everyone())
        EXPECT_TRUE(waitUntil([&] { return cobrodrivers::ShowsPage(Shot(*m, shot), colour); }, 60s, 300ms))
            << what << " not at " << m->name << ": " << site.Log();
    };

    TypeAddress(a, site.Url("/red.html"));
    showsEverywhere("cobrowse-red", kPageRed, "alice's address");
    // Her click on the page's link: bob and carol follow.
    ASSERT_TRUE(Activate(who.alice));
    ClickPage(a);
    showsEverywhere("cobrowse-green", kPageGreen, "the page of alice's link");
    // Each page once by alice's program and once by each of B's two: no
    // record came back to load a page again.
    for (const char* path : {"/red.html", "/green.html"}) {
      EXPECT_EQ(site.Requests(path, kServerAddress), 1) << path << ": " << site.Log();
      EXPECT_EQ(site.Requests(path, kClientAddress), 2) << path << ": " << site.Log();
    }

    // After the click into the page alice's window comes up and her keys
    // reach the chat line (plain letters: the keys of the key map, none
    // mapped for the moment that could be lost).
    EXPECT_TRUE(SayUntilAllHeard(who.alice, "the page is here"));

    // Everyone back on the whiteboard, where the board step left them: a
    // page of one colour would hide the video panes' blinking from the
    // later steps' checks.
    for (Member* m : {&who.bob, &who.carol, &who.alice}) {
      EXPECT_TRUE(Activate(*m)) << m->name << "'s window does not come up";
      Click(*m->host, kTabX, kTabY);
    }
  });
}

}  // namespace wholemeeting
