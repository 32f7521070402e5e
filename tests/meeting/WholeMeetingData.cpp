// The meeting's data functions (DataDrivers.h): alice's vote, cast by bob
// and carol, ended and its result read; her asked sign-in, agreed to by
// both and exported; a file for bob alone through the chat and one
// through the server's shared files for carol; alice's video banner at bob
// and carol, then taken off.
#include <fstream>
#include <random>

#include "DataDrivers.h"
#include "WholeMeeting.h"

namespace wholemeeting {

namespace {

// A file of `bytes` random bytes.
void WriteRandom(const std::filesystem::path& file, int bytes, unsigned seed) {
  std::ofstream out(file, std::ios::binary);
  std::mt19937 rng(seed);
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(rng()));
}

// The banner's red strip at the bottom of alice's picture while her camera
// is dark; the whole picture red while it is lit.
bool IsStrip(const Box& red) {
  return red.Width() > 100 && red.Height() < red.Width() / 4 && red.pixels > red.Width() * 4;
}

}  // namespace

void WholeMeetingEndToEnd::VoteSignIn() {
  Step("vote-sign-in", [&] {
    DataDrivers data(*this);
    // alice's vote of three options; bob ticks the first, carol the second.
    Activate(who.alice);
    std::optional<testx11::Window> list;
    ASSERT_NO_FATAL_FAILURE(data.PublishVote(hosts.alice, a, *who.alice.window, "lunch",
                                             {"rice", "noodles", "bread"}, list, "vote-alice"));
    for (const auto& [m, option] : {std::pair{&who.bob, 0}, {&who.carol, 1}}) {
      Activate(*m);
      const auto voting = data.OpenVoting(*m->client, *m->host, *m->window);
      ASSERT_TRUE(voting) << "no voting at " << m->name;
      ASSERT_NO_FATAL_FAILURE(data.Cast(*m->client, *m->host, *voting, option, "vote-" + m->name));
      ASSERT_NO_FATAL_FAILURE(data.Close(*m->client, *m->host, *voting, "正在投票列表"));
    }
    ASSERT_TRUE(
        waitUntil([&] { return Sql("SELECT COUNT(*) FROM t_vote_slave_user") == "2\n"; }, 10s, 200ms));
    EXPECT_EQ(
        Sql("SELECT v.votename, u.username FROM t_vote_slave_user u JOIN t_vote_slave v ON v.ID = u.checkID "
            "ORDER BY v.votename"),
        "A|bob\nB|carol\n");
    // alice ends it and sees the counts: a voter in the first two rows.
    ASSERT_NO_FATAL_FAILURE(data.EndVote(hosts.alice, a, *list, "vote-alice"));
    ASSERT_NO_FATAL_FAILURE(
        data.ReadResult(hosts.alice, a, *who.alice.window, {true, true, false}, "vote-alice"));

    // alice's asked sign-in: bob and carol agree in their chats, alice
    // ends it and exports it.
    std::optional<testx11::Window> signIn;
    ASSERT_NO_FATAL_FAILURE(
        data.StartSignIn(hosts.alice, a, *who.alice.window, "morning", signIn, "sign-in-alice"));
    for (Member* m : {&who.bob, &who.carol}) {
      Activate(*m);
      ASSERT_NO_FATAL_FAILURE(data.AgreeToSignIn(*m->host, "sign-in-" + m->name));
    }
    Activate(who.alice);
    data.PressSignInButton(a, *signIn);
    ASSERT_TRUE(Acknowledge(hosts.alice, a)) << "the sign-in did not end";
    ASSERT_TRUE(waitUntil([&] { return !Sql("SELECT userNames FROM t_signmanager").empty(); }, 10s, 200ms));
    const std::string names = Sql("SELECT userNames FROM t_signmanager");
    EXPECT_NE(names.find("alice(主席)"), std::string::npos) << names;
    EXPECT_NE(names.find("bob"), std::string::npos) << names;
    EXPECT_NE(names.find("carol"), std::string::npos) << names;
    std::string strings;
    ASSERT_NO_FATAL_FAILURE(
        data.ExportSignIn(hosts.alice, a, *signIn, a.dir / "SignInfo.xlsx", strings, "sign-in-alice"));
    EXPECT_NE(strings.find("alice(主席)"), std::string::npos) << strings;
    EXPECT_NE(strings.find("bob"), std::string::npos) << strings;
    EXPECT_NE(strings.find("carol"), std::string::npos) << strings;
    ASSERT_NO_FATAL_FAILURE(data.Close(hosts.alice, a, *signIn, "会议签到"));
    Activate(who.alice);
  });
}

void WholeMeetingEndToEnd::Files() {
  Step("files", [&] {
    DataDrivers data(*this);
    const std::filesystem::path toBob = a.dir / "minutes-bob.bin", shared = a.dir / "slides-all.bin";
    WriteRandom(toBob, 1'000'000, 7);
    WriteRandom(shared, 600'000, 8);
    const std::filesystem::path bobFolder = hosts.b.dir / "bob-downloads",
                                carolFolder = hosts.b.dir / "carol-downloads";
    std::filesystem::create_directories(bobFolder);
    std::filesystem::create_directories(carolFolder);
    // The links in carol's chat before: the offer to bob adds none.
    Activate(who.carol);
    // (below the video panes, whose lowest shows alice's blinking camera).
    const Region carolChat{0, 880, who.carol.window->width - 40, who.carol.window->height - 50};
    const int carolLinks = BoxOf(Shot(who.carol, "files-before"), kChatLink, carolChat).pixels;

    // alice sends the first to bob alone (the receivers' first row) …
    Activate(who.alice);
    ASSERT_NO_FATAL_FAILURE(data.SendInChat(a, *who.alice.window, toBob, who.alice.home, {0}, "files-alice"));
    // … bob takes it into the folder he chooses …
    Activate(who.bob);
    ASSERT_NO_FATAL_FAILURE(data.TakeOffer(hosts.b, *who.bob.window, bobFolder, "files-bob"));
    const std::filesystem::path atBob = bobFolder / toBob.filename();
    ASSERT_TRUE(waitUntil(
        [&] { return std::filesystem::exists(atBob) && !std::filesystem::exists(atBob.string() + ".part"); },
        60s, 100ms))
        << "nothing downloaded at bob";
    EXPECT_EQ(Sha256(atBob), Sha256(toBob));
    // … and carol is offered nothing.
    Activate(who.carol);
    EXPECT_LE(BoxOf(Shot(who.carol, "files-not-offered"), kChatLink, carolChat).pixels, carolLinks + 10)
        << "an offer at carol";

    // alice puts the second into the shared files; carol downloads it.
    Activate(who.alice);
    const auto aliceShare = data.OpenSharedFiles(hosts.alice, a);
    ASSERT_TRUE(aliceShare) << "no shared files at alice";
    ASSERT_NO_FATAL_FAILURE(
        data.UploadShared(hosts.alice, a, *aliceShare, shared, who.alice.home, "files-alice"));
    ASSERT_NO_FATAL_FAILURE(data.Close(hosts.alice, a, *aliceShare, "文件共享"));
    Activate(who.carol);
    const auto carolShare = data.OpenSharedFiles(hosts.carolClient, hosts.b);
    ASSERT_TRUE(carolShare) << "no shared files at carol";
    ASSERT_NO_FATAL_FAILURE(data.DownloadShared(hosts.b, *carolShare, shared.filename().string(),
                                                who.carol.home, carolFolder, "files-carol"));
    const std::filesystem::path atCarol = carolFolder / shared.filename();
    ASSERT_TRUE(waitUntil(
        [&] {
          return std::filesystem::exists(atCarol) && !std::filesystem::exists(atCarol.string() + ".part") &&
                 std::filesystem::file_size(atCarol) == std::filesystem::file_size(shared);
        },
        60s, 100ms))
        << "nothing downloaded at carol";
    EXPECT_EQ(Sha256(atCarol), Sha256(shared));
    EXPECT_FALSE(std::filesystem::exists(carolFolder / toBob.filename())) << "carol has bob's file";
    ASSERT_NO_FATAL_FAILURE(data.Close(hosts.carolClient, hosts.b, *carolShare, "文件共享"));
    Activate(who.alice);
  });
}

void WholeMeetingEndToEnd::Banner() {
  Step("banner", [&] {
    DataDrivers data(*this);
    Activate(who.alice);
    ASSERT_NO_FATAL_FAILURE(data.SetBanner(hosts.alice, a, *who.alice.window, "WELCOME", "banner-alice"));
    // The strip at the bottom of her picture at bob and at carol.
    for (Member* m : {&who.bob, &who.carol}) {
      Box red;
      EXPECT_TRUE(waitUntil(
          [&] {
            red = BoxOf(Shot(*m, "banner-shown"), kRed, kVideoArea);
            return IsStrip(red);
          },
          40s, 200ms))
          << "no banner at " << m->name << ": " << red.Text();
    }
    Activate(who.alice);
    ASSERT_NO_FATAL_FAILURE(data.TakeBannerOff(hosts.alice, a, *who.alice.window, "banner-alice"));
    // Her picture dark again without the strip, after it was lit.
    for (Member* m : {&who.bob, &who.carol}) {
      bool lit = false;
      Box red;
      EXPECT_TRUE(waitUntil(
          [&] {
            red = BoxOf(Shot(*m, "banner-off"), kRed, kVideoArea);
            if (red.pixels >= kPicture / 4) lit = true;
            return lit && red.pixels < 50;
          },
          40s, 200ms))
          << "the banner stays at " << m->name << ": " << red.Text();
    }
    Activate(who.alice);
  });
}

}  // namespace wholemeeting
