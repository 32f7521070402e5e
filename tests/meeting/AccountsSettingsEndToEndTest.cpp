// The local and video settings through the real programs (MeetingHosts.h):
// alice (chairman) on host A, bob on host B, each with a lavfi camera of
// its own colour that blinks once a second, driven with xdotool through
// the menus and the dialogs. alice sets chairman control mode in
// "会议参数设置" and bob's status pane changes to it; alice switches bob's
// camera on and sees his picture, bob forbids his camera in "本地权限设置"
// and alice's video window and member list show it off; bob opens
// "视频设置" (allowing the camera again) and picks 352*288: his Client.ini
// holds it, his pictures reach alice again, and a third member (carol, a
// protocol client on A) decodes them as 352 x 288. The screens go to
// build/artifacts/admin. A second case: alice changes the room's text and maximum
// in "会议室设置", bob's dialog shows them and his own "修改" is refused.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "MeetingScreens.h"
#include "common/util/CIniFile.h"
#include "support/RelayClients.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
namespace fs = std::filesystem;

namespace {

const std::string kAliceCamera = "color=c=black:s=320x240:r=15,geq=r='255*lt(mod(T\\,2)\\,1)':g=0:b=0";
const std::string kBobCamera = "color=c=black:s=320x240:r=15,geq=r=0:g=0:b='255*lt(mod(T\\,2)\\,1)'";

const Match kBlue = [](int r, int g, int b) { return b > 180 && r < 60 && g < 60; };
// Right of the left column (the own preview and the member list).
const Region kVideoArea{.left = 210};
// The status bar's mode pane (the second pane, after the 140-pixel user
// pane) at the bottom of a maximised 1920 x 1080 window.
const Region kModePane{.left = 140, .top = 1058, .right = 200, .bottom = 1080};
// The member list's rows (20 pixels each from y 391) and columns.
const Region kMemberList{.left = 0, .top = 381, .right = 209, .bottom = 440};

// The size of the first picture an H.264 decoder makes of `records`'
// payloads (video data records, in order); 0 x 0 when none decodes.
std::pair<int, int> PictureSize(const std::vector<testclient::Record>& records) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
  std::pair<int, int> size{0, 0};
  if (!ctx || avcodec_open2(ctx, codec, nullptr) < 0) {
    avcodec_free_context(&ctx);
    return size;
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  for (const testclient::Record& r : records) {
    if (r.size() <= sizeof(MediaHeader) || size.first != 0) continue;
    std::vector<uint8_t> data(r.begin() + sizeof(MediaHeader), r.end());
    data.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet->data = data.data();
    packet->size = static_cast<int>(r.size() - sizeof(MediaHeader));
    if (avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, frame) == 0)
      size = {frame->width, frame->height};
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  return size;
}

// How many pixels of `region` differ between two screenshots.
int Differing(const std::string& first, const std::string& second, const Region& region) {
  const QImage a = QImage(QString::fromStdString(first)).convertToFormat(QImage::Format_RGB32);
  const QImage b = QImage(QString::fromStdString(second)).convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = std::max(0, region.top); y <= std::min({a.height() - 1, b.height() - 1, region.bottom}); ++y)
    for (int x = std::max(0, region.left); x <= std::min({a.width() - 1, b.width() - 1, region.right}); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

class AccountsSettingsEndToEnd : public TwoHostTest {
 protected:
  std::vector<std::string> Tools() const override { return {"sqlite3"}; }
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
  // The entry of the menu `menuKey` opens that opens `title`: the enabled
  // entries tried from `from` Down keys on, a wrong window closed with ESC.
  std::optional<testx11::Window> Open(const Child& client, const Host& host, const testx11::Window& main,
                                      const std::string& menuKey, const std::string& title, int from,
                                      bool asksFirst = false) {
    for (int downs = from; downs < from + 4; ++downs) {
      std::string keys = menuKey;
      for (int i = 0; i < downs; ++i) keys += " Down";
      host.X("xdotool windowactivate --sync " + main.id + " key --delay 250 " + keys);
      Grab(host, "menu-" + title + "-" + std::to_string(downs) + ".png");
      host.X("xdotool key Return");
      if (asksFirst) AnswerYes(host, 4s);
      if (auto w = WaitForOwn(client, host, title, 4s)) return w;
      host.X("xdotool key --delay 250 Escape Escape");
    }
    return std::nullopt;
  }
  void Keys(const Host& host, const std::string& keys) { host.X("xdotool key --delay 200 " + keys); }
  // The chairman clicks a column of a row of her member list (columns 1
  // microphone, 2 camera).
  void ClickMember(const Host& host, int row, int column) {
    Click(host, 128 + (column - 1) * 18, 391 + row * 20);
  }
  // Bob's blue blinks in one of alice's video windows: two changes between
  // the colour and dark within `timeout`.
  bool BlueFlowsAtAlice(const std::string& file, std::chrono::milliseconds timeout = 40s) {
    std::optional<bool> shown;
    int changes = 0;
    return waitUntil(
        [&] {
          const Box now = BoxOf(Grab(a, file), kBlue, kVideoArea);
          std::optional<bool> state;
          if (now.pixels >= 320 * 240 / 4)
            state = true;
          else if (now.pixels < 320 * 240 / 20)
            state = false;
          if (state && shown && *state != *shown) ++changes;
          if (state) shown = state;
          return changes >= 2;
        },
        timeout, 100ms);
  }
  std::string BobSetting(const std::string& key) {
    return CIniFile((bob.ClientHome() / "Client.ini").string()).ReadString("Client", key);
  }
};

TEST_F(AccountsSettingsEndToEnd, LocalAndVideoSettings) {
  ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, kAliceCamera));
  const auto aliceWindow = a.MainWindow();
  ASSERT_TRUE(aliceWindow) << a.ClientOutput();
  // bob's camera starts at 640*480, so that 352*288 is a change.
  bob.WriteClientSettings({{"imageWidth", "640"}, {"imageHeigth", "480"}});
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, kBobCamera));
  const auto bobWindow = bob.MainWindow();
  ASSERT_TRUE(bobWindow) << bob.ClientOutput();
  ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms));

  // --- alice's meeting parameters: chairman control mode, and bob's mode
  // pane follows.
  const std::string bobFree = Grab(bob, "bob-free-mode.png");
  const auto parameters = Open(hosts.alice, a, *aliceWindow, "alt+m", "会议参数设置", 11);
  ASSERT_TRUE(parameters) << "no meeting parameters dialog";
  Grab(a, "alice-meeting-parameters.png");
  // The first pair has the focus on its checked button: Right checks
  // "主席控制模式"; Return is "确定", then the question's Yes.
  Keys(a, "Right Return");
  ASSERT_TRUE(AnswerYes(a)) << "no question";
  EXPECT_TRUE(waitUntil([&] { return hosts.WindowsOf(hosts.alice, a, "会议参数设置").empty(); }, 10s, 100ms));
  std::string bobControl;
  EXPECT_TRUE(waitUntil(
      [&] {
        bobControl = Grab(bob, "bob-chairman-control-mode.png");
        return Differing(bobFree, bobControl, kModePane) > 30;
      },
      20s, 300ms))
      << "bob's mode pane did not change";

  // --- bob's camera on at alice, then forbidden by bob.
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  ClickMember(a, 0, 2);
  ClickMember(a, 1, 2);
  ASSERT_TRUE(BlueFlowsAtAlice("alice-bob-camera.png")) << "bob's picture never reached alice";
  const std::string listOn = Grab(a, "alice-bob-camera.png");
  const auto permissions = Open(hosts.bob, bob, *bobWindow, "alt+e", "本地权限设置", 1);
  ASSERT_TRUE(permissions) << "no local permissions dialog";
  // The microphone's combo has the focus: Tab to the camera's, Down to "禁止".
  Keys(bob, "Tab Down");
  ASSERT_TRUE(AnswerYes(bob)) << "no question before the camera is forbidden";
  Grab(bob, "bob-camera-forbidden.png");
  const Box left = WaitForBox(
      a, "alice-bob-camera-off.png", kBlue, [](const Box& b) { return b.pixels < 50; }, 20s, kVideoArea);
  EXPECT_LT(left.pixels, 50) << "alice still shows bob's picture";
  EXPECT_GT(Differing(listOn, Grab(a, "alice-bob-camera-off.png"), kMemberList), 10)
      << "alice's member list shows no change for bob's camera";
  // Closed; the main window kept it.
  bob.X("xdotool windowactivate --sync " + permissions->id + " key Escape");

  // --- bob's video settings: the camera allowed again, 352*288 chosen.
  const auto video = Open(hosts.bob, bob, *bobWindow, "alt+v", "视频设置", 0, true);
  ASSERT_TRUE(video) << "no video settings dialog";
  Grab(bob, "bob-video-settings.png");
  // The device combo has the focus: Tab to the resolutions, Home for the
  // first ("352*288"), Return for "确定".
  Keys(bob, "Tab Home Return");
  EXPECT_TRUE(waitUntil([&] { return BobSetting("imageWidth") == "352"; }, 20s, 200ms))
      << "imageWidth " << BobSetting("imageWidth");
  EXPECT_EQ(BobSetting("imageHeigth"), "288");
  EXPECT_EQ(BobSetting("videoCodec"), "H264");
  Grab(bob, "bob-352x288.png");
  // alice asks for bob's camera again (his row is the list's first; a
  // click on a camera the list holds open closes it, the next opens it);
  // his pictures flow.
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  for (int click = 0; click < 3 && !BlueFlowsAtAlice("alice-bob-352x288.png", 10s); ++click)
    ClickMember(a, 0, 2);
  EXPECT_TRUE(BlueFlowsAtAlice("alice-bob-352x288.png")) << "bob's pictures did not come back\n"
                                                         << a.ClientOutput() << "\n----\n"
                                                         << bob.ClientOutput();
  Grab(bob, "bob-end.png");

  // What bob sends the room, and alice's window shows, seen by a third
  // member on A: pictures of 352 x 288.
  ASSERT_EQ(hosts.StartCarol(), "");
  auto viewer =
      relaytest::MediaConnection("carol", hosts.carol.login.token, relaytest::kVideoPort, MediaKind::Video);
  ASSERT_TRUE(viewer);
  std::vector<testclient::Record> records;
  std::pair<int, int> size{0, 0};
  waitUntil(
      [&] {
        const auto subscribe = relaytest::MediaRecord(MediaOp::Subscribe, MediaKind::Video, "bob");
        if (records.empty()) viewer->Send(subscribe.data(), subscribe.size());
        for (testclient::Record& r : viewer->Drain())
          if (relaytest::IsData(r, MediaKind::Video)) records.push_back(std::move(r));
        size = PictureSize(records);
        return size.first != 0;
      },
      30s, 300ms);
  EXPECT_EQ(size, (std::pair<int, int>{352, 288})) << records.size() << " video records of bob";
}

// alice (chairman) changes the room's text and maximum in "会议室设置"; the
// room's row holds them, bob's dialog shows them, and bob's own "修改" is
// refused without a question (the row stays as alice left it).
TEST_F(AccountsSettingsEndToEnd, RoomSettings) {
  ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, kAliceCamera));
  const auto aliceWindow = a.MainWindow();
  ASSERT_TRUE(aliceWindow) << a.ClientOutput();
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, kBobCamera));
  const auto bobWindow = bob.MainWindow();
  ASSERT_TRUE(bobWindow) << bob.ClientOutput();
  ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms));

  const auto dialog = Open(hosts.alice, a, *aliceWindow, "alt+f", "会议室设置", 1);
  ASSERT_TRUE(dialog) << "no room settings dialog";
  Grab(a, "alice-room-settings.png");
  // The focus starts on "需要密码": seven Tabs to the maximum, three more
  // to the room text, one more to "修改".
  Keys(a, "Tab Tab Tab Tab Tab Tab Tab ctrl+a");
  a.X("xdotool type --delay 60 '7'");
  Keys(a, "Tab Tab Tab");
  a.X("xdotool type --delay 60 'Agenda 42'");
  Grab(a, "alice-room-settings-typed.png");
  Keys(a, "Tab space");
  ASSERT_TRUE(AnswerYes(a)) << "no question";
  ASSERT_TRUE(AnswerYes(a)) << "no success box";
  EXPECT_TRUE(
      waitUntil([&] { return Sql("SELECT content FROM t_userroom").find("Agenda 42") != std::string::npos; },
                20s, 200ms))
      << Sql("SELECT content, attendNum FROM t_userroom");
  const std::string stored = Sql("SELECT content, attendNum FROM t_userroom");
  EXPECT_NE(stored.find("Agenda 42|7"), std::string::npos) << stored;

  const auto bobs = Open(hosts.bob, bob, *bobWindow, "alt+f", "会议室设置", 1);
  ASSERT_TRUE(bobs) << "no room settings dialog at bob";
  Grab(bob, "bob-room-settings.png");
  Keys(bob, "Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space");
  // The refusal, and no question after it.
  ASSERT_TRUE(AnswerYes(bob)) << "no refusal box";
  EXPECT_FALSE(WaitForWindow(bob, "提示", 2s));
  EXPECT_EQ(Sql("SELECT content, attendNum FROM t_userroom"), stored);
}

}  // namespace
