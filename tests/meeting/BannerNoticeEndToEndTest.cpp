// The instant notice, the video banner and the personal notes through the
// real programs on two hosts (MeetingHosts.h), driven with xdotool through
// the menus. alice sets a red banner at the bottom of her picture, which
// bob's window of her video shows. The chairman alice sends a Chinese
// notice for 5 s at the bottom: bob's notice window shows over the bottom
// of his frame in the notice colour, its text moves, and it is gone after
// its time; bob comes back while a notice shows and gets it again, and
// after it closed he does not. bob writes a note, submits it, comes back and
// reopens it: the same text, and the server's database holds it under bob
// and the room only. Notices that carol, a member, forges reach nobody. The screens go to
// build/artifacts/content.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "DataDrivers.h"
#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
namespace fs = std::filesystem;

namespace {

const std::string kAliceCamera = "color=c=0x00A000:s=640x480:r=10";
const std::string kBobCamera = "color=c=gray:s=320x240:r=10";
const std::string kNotice = "会议即将开始请大家准备";
const std::string kNote = "第一行笔记";

// The notice's default colour RGB(100, 183, 234), and its white text.
const Match kNoticeBlue = [](int r, int g, int b) {
  return std::abs(r - 100) < 30 && std::abs(g - 183) < 30 && std::abs(b - 234) < 30;
};
const Match kWhite = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
const Match kGreen = [](int r, int g, int b) { return g > 120 && r < 80 && b < 80; };
const Match kRed = [](int r, int g, int b) { return r > 150 && g < 90 && b < 90; };
// bob's remote video panes, in the right-hand column.
constexpr Region kRemotePanes{1620, 40, 1919, 860};
// The bottom of a screen (the status bar's), and all of it below the title
// bar (whose colour is near the notice's).
constexpr Region kBottom{0, 900, 1919, 1079}, kBelowTitle{0, 30, 1919, 1079};
// The notice during which bob comes back, in seconds.
constexpr int kLongNotice = 45;

class BannerNoticeEndToEnd : public TwoHostTest {
 protected:
  std::vector<std::string> Tools() const override { return {"xclip", "sqlite3"}; }

  // The entry of the menu with the mnemonic `menu` that opens the window
  // `title`: the enabled entries from `downs` on are tried (other parts may
  // enable entries before it); a wrong window is closed with ESC.
  bool Open(const Host& host, const testx11::Window& w, const std::string& menu, int downs,
            const std::string& title) {
    for (int d = downs; d < downs + 6; ++d) {
      std::string keys = "alt+" + menu;
      for (int i = 0; i < d; ++i) keys += " Down";
      host.X("xdotool windowactivate --sync " + w.id + " key --delay 300 " + keys + " Return");
      if (WaitForWindow(host, title, 5s)) return true;
      host.X("xdotool key --delay 300 Escape Escape");
    }
    return false;
  }

  // alice's notice: the text, "居下", the duration, "确定".
  void SendNotice(int seconds) {
    ASSERT_TRUE(Open(a, *aliceWindow, "f", kNoticeDowns, "即时公告设置")) << "no notice dialog";
    Type(a, kNotice);
    Keys(a, "Tab Tab Tab Down Down Tab ctrl+a");
    Type(a, std::to_string(seconds));
    Keys(a, "Tab Tab Tab space");
  }
  // The notice's colour on the host's screen below the title bar.
  Box NoticeAt(const Host& host, const std::string& file) {
    return BoxOf(Grab(host, file), kNoticeBlue, kBelowTitle);
  }
  void RestartBob() {
    ASSERT_TRUE(hosts.bob.Stop().has_value()) << "bob did not end";
    ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, kBobCamera));
    bobWindow = bob.MainWindow();
    ASSERT_TRUE(bobWindow) << bob.ClientOutput();
    ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms));
  }
  // The focused text, all of it, through the clipboard.
  std::string Copied(const Host& host) {
    host.X("xdotool key --delay 100 ctrl+a ctrl+c");
    std::string text = host.X("xclip -o -selection clipboard 2>/dev/null");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }
  // "即时公告" and "个人笔记" in "数据功能": the Down keys from the first
  // enabled entry as the menus stand today.
  static constexpr int kNoticeDowns = 3, kNotesDowns = 9;
  DataDrivers data{*this};
  std::optional<testx11::Window> aliceWindow, bobWindow;
};

TEST_F(BannerNoticeEndToEnd, NoticeBannerAndNotesReachBob) {
  const auto started = StartAliceAndBob(TANDORA_PATH, kAliceCamera);
  ASSERT_TRUE(started.failure.empty()) << started.failure;
  aliceWindow = started.alice;
  bobWindow = started.bob;
  // alice opens both members' audio and video for the room (the cells of
  // her member list), so bob watches her picture.
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  for (int row : {0, 1})
    for (int column : {1, 2}) Click(a, 128 + (column - 1) * 18, 391 + row * 20);

  // alice's red banner at the bottom of her picture ("横幅颜色" cancelled
  // gives red).
  ASSERT_NO_FATAL_FAILURE(data.SetBanner(hosts.alice, a, *aliceWindow, "会议横幅", "alice"));
  Box picture, strip;
  EXPECT_TRUE(waitUntil(
      [&] {
        const std::string png = Grab(bob, "bob-banner.png");
        picture = BoxOf(png, kGreen, kRemotePanes);
        if (picture.pixels < 20000) return false;
        strip = BoxOf(png, kRed,
                      Region{picture.left, picture.top + picture.Height() * 88 / 100, picture.right,
                             picture.bottom + picture.Height() / 8});
        return strip.pixels > picture.Width() * 4;
      },
      40s, 300ms))
      << "alice's picture " << picture.Text() << ", red in its bottom " << strip.Text();
  std::printf("alice's picture at bob: %s; the banner in it: %s\n", picture.Text().c_str(),
              strip.Text().c_str());

  // A 5 s notice at the bottom: at bob over his status bar, moving, gone.
  SendNotice(5);
  Box seen = WaitForBox(
      bob, "bob-notice.png", kNoticeBlue, [](const Box& b) { return b.pixels > 3000; }, 30s, kBottom);
  const auto shownAt = std::chrono::steady_clock::now();
  ASSERT_GT(seen.pixels, 3000) << "no notice at bob: " << seen.Text();
  EXPECT_GT(seen.bottom, 1000) << "not at the bottom: " << seen.Text();
  const Region inside{seen.left, seen.top, seen.right, seen.bottom};
  const Box text1 = BoxOf(Grab(bob, "bob-notice-1.png"), kWhite, inside);
  const Box text2 = WaitForBox(
      bob, "bob-notice-2.png", kWhite,
      [&](const Box& b) { return b.pixels > 0 && (b.left != text1.left || b.right != text1.right); }, 3s,
      inside);
  EXPECT_GT(text1.pixels, 50) << "no text in the notice";
  EXPECT_TRUE(text1.left != text2.left || text1.right != text2.right) << "the text stands";
  seen = WaitForBox(
      bob, "bob-notice-gone.png", kNoticeBlue, [](const Box& b) { return b.pixels < 100; }, 20s, kBottom);
  EXPECT_LT(seen.pixels, 100) << "still shown";
  EXPECT_GT(std::chrono::steady_clock::now() - shownAt, 3s) << "gone too soon";

  // While alice's notice shows, a returning bob gets it again (his window
  // is placed by his status bar as it stood when the notice came).
  SendNotice(kLongNotice);
  const auto longAt = std::chrono::steady_clock::now();
  ASSERT_GT(WaitForBox(
                bob, "bob-notice-again.png", kNoticeBlue, [](const Box& b) { return b.pixels > 3000; }, 30s,
                kBottom)
                .pixels,
            3000);
  RestartBob();
  std::optional<testx11::Window> notice;
  EXPECT_TRUE(waitUntil(
      [&] {
        const auto windows = bob.Windows("即时公告");
        if (!windows.empty()) notice = windows.front();
        return notice.has_value();
      },
      30s, 300ms))
      << "bob came back without the notice";
  if (notice) {
    // Not topmost: his main window may have risen over it since.
    bob.X("xdotool windowraise " + notice->id);
    const Box back = WaitForBox(
        bob, "bob-back-notice.png", kNoticeBlue, [](const Box& b) { return b.pixels > 3000; }, 10s,
        kBelowTitle);
    EXPECT_GT(back.pixels, 3000) << "the notice is not to be seen: "
                                 << bob.X("xdotool getwindowgeometry " + notice->id);
  }

  // Once it has ended at alice, a returning bob gets none.
  ASSERT_TRUE(waitUntil([&] { return NoticeAt(a, "alice-notice-ended.png").pixels < 1000; }, 90s, 500ms))
      << "alice's notice stays";
  EXPECT_GT(std::chrono::steady_clock::now() - longAt, std::chrono::seconds(kLongNotice - 5));
  RestartBob();
  EXPECT_FALSE(waitUntil([&] { return !bob.Windows("即时公告").empty(); }, 8s, 300ms))
      << "the closed notice came again";
  Grab(bob, "bob-back-no-notice.png");

  // bob's note, submitted, and read back after he comes again.
  ASSERT_TRUE(Open(bob, *bobWindow, "f", kNotesDowns, "个人笔记")) << "no notes dialog";
  // Typed until the line is there whole (xdotool may lose a key while it
  // maps a character).
  ASSERT_TRUE(waitUntil(
      [&] {
        Keys(bob, "ctrl+a BackSpace");
        Type(bob, kNote);
        return Copied(bob) == kNote;
      },
      60s, 1ms));
  Grab(bob, "bob-note.png");
  Keys(bob, "Tab Tab space");  // "提交"
  ASSERT_TRUE(AnswerYes(bob));
  ASSERT_TRUE(waitUntil([&] { return Sql("SELECT count(*) FROM t_note") == "1\n"; }, 20s, 300ms))
      << "nothing stored";
  EXPECT_EQ(Sql("SELECT roomID || '/' || userName FROM t_note"), "1/bob\n");
  EXPECT_NE(Sql("SELECT content FROM t_note", " | base64 -d").find("\\rtf1"), std::string::npos)
      << "stored as RTF";
  RestartBob();
  ASSERT_TRUE(Open(bob, *bobWindow, "f", kNotesDowns, "个人笔记"));
  EXPECT_TRUE(waitUntil([&] { return Copied(bob) == kNote; }, 20s, 500ms)) << "the note did not come back";
  Grab(bob, "bob-note-again.png");

  // carol, a member without the chairman right, sends hostile notices: the
  // server passes none of them, and bob shows nothing.
  ASSERT_TRUE(hosts.StartCarol().empty());
  const std::string text = CZqKernel_String::UTF82Ansi("伪造的公告");
  for (const auto& [duration, position, size] :
       {std::tuple{-1, 2, size_t{0}}, {INT32_MAX, 7, size_t{0}}, {5, 2, size_t{60'000}}}) {
    InstantNoticePacket p;
    p.duration = duration;
    p.position = position;
    p.speed = 3;
    std::vector<uint8_t> record =
        WithPayload(p, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    if (size > record.size()) record.resize(size, 'a');
    ASSERT_TRUE(hosts.carol.control->Send(record.data(), record.size()));
  }
  EXPECT_FALSE(waitUntil([&] { return !bob.Windows("即时公告").empty(); }, 6s, 300ms))
      << "a member's notice reached bob";
  EXPECT_TRUE(bob.ClientOutput().find("terminate") == std::string::npos);
}

}  // namespace
