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
// in "会议室设置", bob's dialog shows them and his own "修改" is refused. A
// third: bob, in the super administrator's console, adds "张三" and imports
// two users from a CSV file, assigns "张三" to the room, and a third Tandora
// logging in as "张三" in its login dialog goes straight into the room.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "MeetingScreens.h"
#include "common/util/CIniFile.h"
#include "kernel/CZqKernel_String.h"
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

// The login dialog's caption (with the program's version).
const std::string kLoginTitle = "Tandora多媒体视频会议系统 1.0";
// The room choice after the login.
const std::string kRoomChoiceTitle = "请选择会议室的名称";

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
  // A window's place on its screen.
  void ClickAt(const Host& host, const Place& p, int dx, int dy) { Click(host, p.x + dx, p.y + dy); }
  void Type(const Host& host, const std::string& text) { host.X("xdotool type --delay 80 '" + text + "'"); }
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

// bob, in the super administrator's console, adds "张三" with a password
// and imports two more users from a CSV file (one line in UTF-8, one in
// code page 936); on the membership page he assigns "张三" to the room. A
// third Tandora on A, started without a login on its command line, logs in
// as "张三" in its login dialog and goes straight into the room: the room
// choice never shows.
TEST_F(AccountsSettingsEndToEnd, AccountsAndMembership) {
  ASSERT_FALSE(hosts.adminPassword.empty());
  ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, kAliceCamera));
  ASSERT_TRUE(a.MainWindow()) << a.ClientOutput();
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, kBobCamera));
  const auto bobWindow = bob.MainWindow();
  ASSERT_TRUE(bobWindow) << bob.ClientOutput();
  ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms));

  // The super administrator's log-in, then his console on its first page,
  // the user accounts.
  const auto login = Open(hosts.bob, bob, *bobWindow, "alt+m", "管理员登录", 4);
  ASSERT_TRUE(login) << "no administrator's log-in at bob";
  Type(bob, hosts.adminPassword);
  Keys(bob, "Return");
  const auto console = WaitForOwn(hosts.bob, bob, "远程会议管理(超级管理员)");
  ASSERT_TRUE(console) << "no console at bob";
  const Place c = PlaceOf(bob, *console);
  auto user = [&](const std::string& name) {
    return Sql("SELECT username || ',' || IFNULL(roomID, '') FROM t_usermanager WHERE username = '" + name +
               "'");
  };

  // "张三" with a password: the password first, the Chinese name after it
  // (a click after typed Chinese does not move the focus), then Return on
  // the page's default button "添加".
  ClickAt(bob, c, 485, 466);
  Type(bob, "zs-pw-1");
  ClickAt(bob, c, 289, 466);
  Type(bob, "张三");
  Grab(bob, "accounts-user-typed.png");
  Keys(bob, "Return");
  EXPECT_TRUE(waitUntil([&] { return !user("张三").empty(); }, 15s, 200ms)) << "张三 not stored";
  Grab(bob, "accounts-user-added.png");

  // Two more from a CSV file: "批量添加", the question, the file chooser.
  const fs::path csv = bob.dir / "users.csv";
  std::string gbk;
  ASSERT_TRUE(CZqKernel_String::UTF82Ansi("王五 , ww-pw-3\r\n", &gbk));
  testsupport::writeFile(csv, "李四,ls-pw-2\n" + gbk);
  ClickAt(bob, c, 1026, 127);
  ASSERT_TRUE(AnswerYes(bob)) << "no question before the import";
  const auto chooser = WaitForOwn(hosts.bob, bob, "批量添加");
  ASSERT_TRUE(chooser) << "no file chooser";
  // The keyboard is the file name edit's once it is clicked.
  const Place f = PlaceOf(bob, *chooser);
  ClickAt(bob, f, f.width / 2, f.height - 73);
  Keys(bob, "ctrl+a");
  Type(bob, csv.string());
  Keys(bob, "Return");
  EXPECT_TRUE(waitUntil([&] { return !user("李四").empty() && !user("王五").empty(); }, 15s, 200ms))
      << Sql("SELECT username FROM t_usermanager");
  Grab(bob, "accounts-users-imported.png");
  // Each logs in with the password of its line.
  for (const auto& [name, password] :
       {std::pair<std::string, std::string>{"李四", "ls-pw-2"}, {"王五", "ww-pw-3"}}) {
    testclient::ProtocolClient probe;
    ASSERT_TRUE(probe.Connect());
    const testclient::LoginResult result = probe.Login(name, password);
    EXPECT_TRUE(result.answered && result.verdict == LoginVerdict::Accepted) << name;
    probe.Close();
  }

  // The membership page (the navigator's rows are 15 pixels apart): its
  // room box holds the one room; "张三" ticked in the left list, then "添加".
  ClickAt(bob, c, 54, 42);
  Grab(bob, "accounts-membership.png");
  ClickAt(bob, c, 177, 278);
  ClickAt(bob, c, 616, 271);
  EXPECT_TRUE(waitUntil([&] { return user("张三") == "张三,1\n"; }, 15s, 200ms)) << user("张三");
  Grab(bob, "accounts-membership-added.png");
  // Back on the user accounts page, all seven are listed.
  ClickAt(bob, c, 54, -3);
  Grab(bob, "accounts-users-after.png");

  // The third Tandora, on A beside alice's, with its login dialog.
  ASSERT_TRUE(hosts.StartCarolLoginDialog(TANDORA_PATH, kAliceCamera));
  const auto dialog = WaitForOwn(hosts.carolClient, a, kLoginTitle, 60s);
  ASSERT_TRUE(dialog) << hosts.CarolOutput();
  // The password, then the name (Chinese typed last), then Return on "登陆".
  const Place d = PlaceOf(a, *dialog);
  ClickAt(a, d, 203, 85);
  Type(a, "zs-pw-1");
  ClickAt(a, d, 203, 57);
  Type(a, "张三");
  Grab(a, "zhangsan-login.png");
  Keys(a, "Return");
  // Straight into the room: the main window comes, the room choice never.
  bool roomChoice = false;
  std::optional<testx11::Window> zhangsanWindow;
  waitUntil(
      [&] {
        roomChoice = roomChoice || !hosts.WindowsOf(hosts.carolClient, a, kRoomChoiceTitle).empty();
        for (const testx11::Window& w : hosts.WindowsOf(hosts.carolClient, a, kTitle))
          if (w.width >= 1900 && w.height >= 1000) zhangsanWindow = w;
        return roomChoice || zhangsanWindow.has_value();
      },
      60s, 100ms);
  Grab(a, "zhangsan-in-the-room.png");
  EXPECT_FALSE(roomChoice) << "the room choice showed";
  ASSERT_TRUE(zhangsanWindow) << hosts.CarolOutput();
  EXPECT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 3; }, 20s, 100ms));
  const std::vector<std::string> logins = testclient::LoginRecords(hosts.server);
  EXPECT_NE(std::find(logins.begin(), logins.end(), "张三|" + kRoom + "|1"), logins.end())
      << ::testing::PrintToString(logins);
}

}  // namespace
