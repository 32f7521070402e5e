// The start-up's and the main window's rules without a window: login paths
// and arguments, the network-class tables, the automatic room, the
// window's settings with their limits, the question switches, the dock
// sizes, the title and pane texts, the kept tab, the sign-in count-down,
// the start-up steps, the command states and the start-up's control record.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include "client/settings/CClientSettings.h"
#include "client/shell/rules/CommandTable.h"
#include "client/shell/rules/FrameRules.h"
#include "client/shell/rules/RoomRules.h"
#include "client/shell/rules/StartupControlHandler.h"
#include "client/shell/rules/StartupRules.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CIniFile.h"
#include "support/TestSupport.h"

namespace {

RoomEntry Room(std::string name, int id, int networkClass, int videoBitRate = 0, int fileBandwidth = 0) {
  RoomEntry e;
  e.name = std::move(name);
  e.id = id;
  e.networkClass = networkClass;
  e.videoBitRate = videoBitRate;
  e.fileBandwidth = fileBandwidth;
  return e;
}

struct SettingsFile : ::testing::Test {
  testsupport::TempDir dir;
  std::string path() const { return (dir / "Client.ini").string(); }
  void Write(const std::string& key, const std::string& value) {
    CIniFile(path()).WriteString("Client", key, value, true);
  }
  std::unique_ptr<CClientSettings> Load() {
    auto s = std::make_unique<CClientSettings>(
        path(), std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false));
    s->LoadFromIni();
    return s;
  }
};

TEST(StartupRules, ArgumentsAndLoginModes) {
  const char* argv[] = {"Tandora", "--home", "/tmp/h", "10.0.0.1", "--home=/x", "bob", "pw"};
  EXPECT_EQ(PositionalArguments(7, argv), (std::vector<std::string>{"10.0.0.1", "bob", "pw"}));
  const char* last[] = {"Tandora", "a", "--home"};
  EXPECT_EQ(PositionalArguments(3, last), (std::vector<std::string>{"a"}));

  struct Case {
    std::vector<std::string> args;
    LoginMode mode;
  } cases[] = {
      {{}, LoginMode::Interactive},
      {{"10.0.0.1", "bob", "pw"}, LoginMode::Automatic},
      {{"tandora://h/?user=bob&room=2"}, LoginMode::LaunchString},
      {{"x", "y?"}, LoginMode::LaunchString},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseLoginMode(c.args), c.mode) << CommandLineText(c.args);

  // Three arguments: role 0, room 0, no room password.
  const LoginParameters three = LoginParametersFrom({"10.0.0.1", "bob", "pw"});
  EXPECT_EQ(three.server, "10.0.0.1");
  EXPECT_EQ(three.userName, "bob");
  EXPECT_EQ(three.password, "pw");
  EXPECT_EQ(three.role, 0);
  EXPECT_EQ(three.room, 0);
  EXPECT_EQ(three.roomPassword, "");
  const LoginParameters six = LoginParametersFrom({"h", "u", "p", "1", " 12x", "rp", "extra"});
  EXPECT_EQ(six.role, 1);
  EXPECT_EQ(six.room, 12);
  EXPECT_EQ(six.roomPassword, "rp");
}

TEST(StartupRules, NetworkClassTablesDiffer) {
  using P = MediaProfile;
  constexpr std::nullopt_t none = std::nullopt;
  struct Case {
    int cls;
    std::optional<P> automatic, commandLine, roomDialog;
    P network;  // the network dialog's
  } cases[] = {
      {0, P{0, none, 6, 9, none}, P{0, 25, 6, none, none}, P{0, 25, 6, 9, 0}, P{0, 20, 6, none, none}},
      {1, P{1, 20, 8, 7, none}, P{0, 25, 7, none, none}, P{0, 25, 6, 8, 0}, P{1, 15, 8, none, none}},
      {2, P{1, 12, 9, 5, none}, P{0, 20, 8, none, none}, P{0, 20, 6, 8, 0}, P{1, 9, 9, none, none}},
      {3, P{1, 10, 10, 4, none}, P{1, 8, 11, none, none}, P{1, 10, 7, 7, 1}, P{1, 8, 11, none, none}},
      {4, P{1, 3, 13, 3, none}, P{1, 4, 13, none, none}, P{1, 3, 10, 5, 1}, P{1, 4, 13, none, none}},
      {5, P{0, none, 6, 7, none}, P{0, 20, 6, none, none}, P{0, none, 6, 9, 0}, P{0, 20, 6, none, none}},
      {9, P{0, none, 6, 7, none}, P{0, 20, 6, none, none}, P{0, none, 6, 9, 0}, P{0, 20, 6, none, none}},
      {10, none, none, none, P{0, 20, 6, none, none}},
      {12, none, none, none, P{0, 20, 6, none, none}},
      {-1, none, none, none, P{0, 20, 6, none, none}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AutoRoomProfile(c.cls), c.automatic) << c.cls;
    EXPECT_EQ(CommandLineClassProfile(c.cls), c.commandLine) << c.cls;
    EXPECT_EQ(RoomDialogProfile(c.cls), c.roomDialog) << c.cls;
    EXPECT_EQ(NetworkChoiceProfile(c.cls), c.network) << c.cls;
  }
}

// The room dialog's profile: the bit rate only under H264, the audio
// encoding mode from its table, nothing at all for a class of 10 or more.
TEST_F(SettingsFile, TheRoomDialogsProfileTakesTheBitRateOnlyUnderH264) {
  Write("videoCodec", "MPEG4");
  Write("bps", "64");
  auto s = Load();
  ApplyRoomDialogProfile(*s, Room("slow", 2, 4, 300, 30));
  EXPECT_EQ(s->GetNetworkType(), 4);
  EXPECT_EQ(s->GetVideoBps(), 64) << "not H264";
  EXPECT_EQ(s->GetFileBandwidth(), 30);
  EXPECT_EQ(s->GetVideoFps(), 3);
  EXPECT_EQ(s->GetAudioBufferSize(), 10);
  EXPECT_EQ(s->GetAudioQuality(), 5);
  EXPECT_EQ(s->GetAudioEncodeMode(), 1);
  s->SetVideoCodec("H264");
  ApplyRoomDialogProfile(*s, Room("fast", 2, 1, 500, 50));
  EXPECT_EQ(s->GetVideoBps(), 500);
  EXPECT_EQ(s->GetAudioEncodeMode(), 0);
  ApplyRoomDialogProfile(*s, Room("odd", 2, 10, 900, 90));
  EXPECT_EQ(s->GetNetworkType(), 1);
  EXPECT_EQ(s->GetVideoBps(), 500);
  EXPECT_EQ(s->GetFileBandwidth(), 50);
  EXPECT_EQ(s->GetVideoFps(), 25);
}

TEST(RoomRules, RowsChecksAnswersAndTypedNumbers) {
  RoomEntry r;
  r.name = "甲";
  r.onlineCount = 3;
  r.id = 1;
  EXPECT_EQ(roomrules::RoomRow(r), (std::array<std::string, 3>{"1", "甲", "3"}));
  r.maxMembers = 8;
  r.id = 300;  // ids pass 255
  EXPECT_EQ(roomrules::RoomRow(r), (std::array<std::string, 3>{"300", "甲", "3/8"}));
  const struct {
    const char* mode;
    bool password, waiting;
  } modes[] = {{"0", false, false}, {"1", true, false}, {"2", false, true},
               {"3", true, true},   {"", false, false}, {"13", false, false}};
  for (const auto& m : modes) {
    EXPECT_EQ(roomrules::AsksPassword(m.mode), m.password) << m.mode;
    EXPECT_EQ(roomrules::UsesWaitingRoom(m.mode), m.waiting) << m.mode;
  }
  const struct {
    int code;
    roomrules::Admission step;
  } answers[] = {{0, roomrules::Admission::Refuse}, {1, roomrules::Admission::Enter},
                 {2, roomrules::Admission::Refuse}, {3, roomrules::Admission::Refuse},
                 {4, roomrules::Admission::Refuse}, {5, roomrules::Admission::Wait},
                 {77, roomrules::Admission::Refuse}};
  for (const auto& a : answers) {
    const auto step = roomrules::OnAdmission(static_cast<AdmissionCode>(a.code));
    EXPECT_EQ(step.step, a.step) << a.code;
    EXPECT_EQ(step.text.empty(), a.step != roomrules::Admission::Refuse) << a.code;
  }
  // The go-to-page box and the network dialog's typed limits.
  const struct {
    const char* text;
    int number;
  } numbers[] = {{"12a", 12}, {"a12", 0}, {"", 0}, {" 40", 40}, {"-5", 0}, {"99999999999999", INT_MAX}};
  for (const auto& n : numbers) EXPECT_EQ(roomrules::LeadingNumber(n.text), n.number) << n.text;
}

TEST_F(SettingsFile, TheLastMatchingRoomWinsAndAClassAboveNineSetsNothing) {
  Write("videoCodec", "H264");
  Write("fps", "30");
  Write("audioQuality", "2");
  auto s = Load();
  std::vector<RoomEntry> rooms(3);
  rooms[0] = Room("first", 4, 1, 100, 10);
  rooms[1] = Room("other", 5, 0);
  rooms[2] = Room("second", 4, 3, 300, 30);
  const auto match = MatchAutoRoom(rooms, 4);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->name, "second");
  EXPECT_FALSE(MatchAutoRoom(rooms, 6));

  ApplyAutoRoomProfile(*s, *match);
  EXPECT_EQ(s->GetNetworkType(), 3);
  EXPECT_EQ(s->GetVideoBps(), 300);
  EXPECT_EQ(s->GetFileBandwidth(), 30);
  EXPECT_EQ(s->GetIsLimitVideoBandwidth(), 1);
  EXPECT_EQ(s->GetVideoFps(), 10);
  EXPECT_EQ(s->GetAudioBufferSize(), 10);
  EXPECT_EQ(s->GetAudioQuality(), 4);

  const RoomEntry twelve = Room("big", 7, 12, 999);
  ApplyAutoRoomProfile(*s, twelve);
  ApplyCommandLineClass(*s, twelve);
  EXPECT_EQ(s->GetNetworkType(), 3);
  EXPECT_EQ(s->GetVideoBps(), 300);

  // Class 0 of the automatic table keeps the frame rate; the command
  // line's sets 25 and leaves the audio quality.
  const RoomEntry zero = Room("lan", 1, 0, 800, 80);
  ApplyAutoRoomProfile(*s, zero);
  EXPECT_EQ(s->GetVideoFps(), 10);
  EXPECT_EQ(s->GetAudioQuality(), 9);
  ApplyCommandLineClass(*s, zero);
  EXPECT_EQ(s->GetVideoFps(), 25);
  EXPECT_EQ(s->GetAudioQuality(), 9);
  EXPECT_EQ(s->GetVideoBps(), 800);
}

TEST_F(SettingsFile, TheAutomaticRoomSetsNoBitRateUnlessTheCodecIsH264) {
  Write("videoCodec", "MPEG4");
  Write("bps", "150");
  auto s = Load();
  ApplyAutoRoomProfile(*s, Room("r", 1, 2, 600));
  EXPECT_EQ(s->GetVideoBps(), 150);
  EXPECT_EQ(s->GetNetworkType(), 2);
}

TEST_F(SettingsFile, WindowSettingsTakeTheirLimits) {
  struct Case {
    const char* key;
    const char* value;
    std::function<bool(const FrameMediaSettings&)> holds;
  } cases[] = {
      {"fps", "0", [](auto& m) { return m.videoFps == 20; }},
      {"fps", "-5", [](auto& m) { return m.videoFps == 20; }},
      {"fps", "15", [](auto& m) { return m.videoFps == 15; }},
      {"bps", "0", [](auto& m) { return m.videoBitrate == 200'000; }},
      {"bps", "512", [](auto& m) { return m.videoBitrate == 512'000; }},
      {"videodeviceID", "0", [](auto& m) { return m.videoDeviceId == 1; }},
      {"videodeviceID", "3", [](auto& m) { return m.videoDeviceId == 3; }},
      {"audioOutputdeviceID", "-3", [](auto& m) { return m.audioOutputDeviceId == 0; }},
      {"audioInputdeviceID", "-3", [](auto& m) { return m.audioInputDeviceId == -3; }},
      {"bannerSpeex", "7", [](auto& m) { return m.bannerSpeed == 3; }},
      {"bannerSpeex", "0", [](auto& m) { return m.bannerSpeed == 1; }},
      {"bannerSpeex", "2", [](auto& m) { return m.bannerSpeed == 2; }},
      {"audioCodec", "G726", [](auto& m) { return m.isG726; }},
      {"audioCodec", "g726", [](auto& m) { return !m.isG726; }},
      {"bannerColor", "1122867" /* 0x112233 */, [](auto& m) { return m.bannerColor == 0xFF332211u; }},
      {"textColor", "255", [](auto& m) { return m.textColor == 0xFFFF0000u; }},
  };
  for (const Case& c : cases) {
    Write(c.key, c.value);
    auto s = Load();
    EXPECT_TRUE(c.holds(ReadFrameMediaSettings(*s))) << c.key << "=" << c.value;
  }
  Write("videoCodec", "MPEG4");
  auto s = Load();
  EXPECT_EQ(ReadFrameMediaSettings(*s).videoCodec, "H264");
  EXPECT_EQ(CIniFile(path()).ReadString("Client", "videoCodec"), "H264");
}

TEST_F(SettingsFile, QuestionsAreAskedWhileTheirKeyIsZeroOrMissing) {
  Write("askSpeakMode", "2");
  Write("askSignMode", "0");
  Write("askMovieMode", "1");
  const AskFlags a = ReadAskFlags(CIniFile(path()));
  EXPECT_FALSE(a.speakRequest);
  EXPECT_TRUE(a.signIn);
  EXPECT_TRUE(a.chairmanRequest);  // missing
  EXPECT_FALSE(a.moviePlay);
}

TEST(FrameRules, DockSizesForTheScreen) {
  struct Case {
    int w, h;
    PaneSizes sizes;
  } cases[] = {
      {1920, 1080, {200, 300, 100, 65, 300}},
      {1280, 1024, {200, 283, 100, 65, 284}},  // f = 1.416: A = 188 raised to 200
      {1366, 768, {200, 250, 100, 65, 213}},   // C = 46 below 65: C 65, L 100
      {3840, 2160, {400, 600, 150, 95, 600}},  // C = 130 above 95: C 95, L 150
      {1024, 768, {200, 250, 100, 65, 213}},
  };
  for (const Case& c : cases) EXPECT_EQ(ComputePaneSizes(c.w, c.h), c.sizes) << c.w << "x" << c.h;
}

TEST(FrameRules, TitleTextsAndTabs) {
  testsupport::TempDir dir;
  EXPECT_EQ(ReadClientVersion((dir / "ClientVersion.xml").string()), "1.0");
  testsupport::writeFile(dir / "ClientVersion.xml", "[Version]\r\nversion=3.5\r\n");
  EXPECT_EQ(ReadClientVersion((dir / "ClientVersion.xml").string()), "3.5");
  EXPECT_EQ(FrameTitle("1.0", "局域网会议室"), "Tandora多媒体视频会议系统 1.0 (局域网会议室)");

  EXPECT_EQ(UserPaneText("bob", false), "用户: bob(观众)");
  EXPECT_EQ(UserPaneText("alice", true), "用户: alice(主席)");
  EXPECT_EQ(ModePaneText(0), "自由模式");
  EXPECT_EQ(ModePaneText(1), "主席控制模式");

  struct Tab {
    int key;
    MeetingTab tab;
    int written;
  } tabs[] = {{1, MeetingTab::Video, 1},      {2, MeetingTab::ScreenShare, 2},
              {3, MeetingTab::Cobro, 3},      {0, MeetingTab::Whiteboard, 0},
              {4, MeetingTab::Whiteboard, 0}, {-1, MeetingTab::Whiteboard, 0}};
  for (const Tab& t : tabs) {
    EXPECT_EQ(TabFromKey(t.key), t.tab) << t.key;
    EXPECT_EQ(KeyFromTab(TabFromKey(t.key)), t.written) << t.key;
  }
  EXPECT_EQ(KeyFromTab(std::nullopt), 0);
}

TEST(FrameRules, SharedScreenScrollSize) {
  const struct {
    intptr_t width, height;
    int local;
    std::optional<ScreenSize> scroll;
  } cases[] = {
      {1920, 1080, 1920, ScreenSize{1914, 1074}},  // as wide as this screen: its frame goes
      {1360, 768, 1366, ScreenSize{1354, 762}},    // this width rounded down to 16
      {1366, 768, 1366, ScreenSize{1366, 768}},    // not rounded: another screen
      {1280, 720, 1920, ScreenSize{1280, 720}},
      {0, 720, 1920, std::nullopt},
      {1280, -5, 1920, std::nullopt},
      {intptr_t{1} << 40, 720, 1920, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SharedScreenScrollSize(c.width, c.height, c.local), c.scroll) << c.width << "x" << c.height;
}

TEST(FrameRules, StartupCompletesOnceWhenItsFourStepsAreIn) {
  StartupSteps steps;
  EXPECT_FALSE(steps.Report(6));
  EXPECT_FALSE(steps.Report(3));
  EXPECT_FALSE(steps.Report(1));
  EXPECT_TRUE(steps.Report(2));
  EXPECT_EQ(steps.Reports(), 4);
  EXPECT_FALSE(steps.Report(1));  // a repeat after the completion
  EXPECT_TRUE(steps.Completed());

  StartupSteps repeat;
  for (int step : {1, 1, 4, 5, 2, 3}) EXPECT_FALSE(repeat.Report(step));
  EXPECT_TRUE(repeat.Done(1) && repeat.Done(5) && !repeat.Done(4));
  EXPECT_TRUE(repeat.Report(6));
  EXPECT_EQ(repeat.Reports(), 7);
}

TEST(CommandTable, StatesFollowTheirRules) {
  auto state = [](int id, bool handler, CommandFacts f) { return StateOf(*FindCommand(id), handler, f); };
  const CommandFacts member{};
  CommandFacts chairman{};
  chairman.chairman = true;
  CommandFacts chairmanMode1 = chairman;
  chairmanMode1.conferenceMode = 1;
  chairmanMode1.meetingLocked = true;

  struct Case {
    int id;
    bool handler;
    CommandFacts facts;
    CommandState expected;
  } cases[] = {
      {33122, false, chairman, {false, false, false, {}}},  // no handler: disabled
      {33048, true, member, {true, false, false, {}}},
      {32895, true, member, {true, false, false, {}}},
      {32895, true, chairman, {false, false, false, {}}},
      {33106, true, member, {false, false, false, {}}},
      {32919, true, chairman, {true, true, true, {}}},
      {32919, true, chairmanMode1, {true, true, false, {}}},
      {32918, true, chairmanMode1, {true, true, true, {}}},
      {32918, true, member, {false, true, false, {}}},
      {33006, true, chairman, {true, true, true, {}}},
      {33015, true, chairmanMode1, {true, true, true, {}}},
      {32894, true, member, {true, false, false, "申请发言"}},
      {32838, true, member, {true, false, false, {}}},
      {32839, true, member, {false, false, false, {}}},
      {33146, true, chairman, {false, false, false, {}}},
      {33148, true, member, {true, true, false, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(state(c.id, c.handler, c.facts), c.expected) << c.id;

  CommandFacts speaking = member;
  speaking.maySpeak = true;
  EXPECT_EQ(state(32894, true, speaking).text, "取消发言");
  CommandFacts waiting = chairman;
  waiting.roomUsesWaitingRoom = true;
  EXPECT_TRUE(state(33146, true, waiting).enabled);

  // Every id once; the tray menu opens with "打开主窗口".
  std::set<int> ids;
  const CommandRow* firstTray = nullptr;
  for (const CommandRow& row : Commands()) {
    EXPECT_TRUE(ids.insert(row.id).second) << row.id;
    if (row.menu == CommandMenu::Tray && !firstTray) firstTray = &row;
  }
  ASSERT_TRUE(firstTray);
  EXPECT_EQ(firstTray->id, 32844);
}

std::vector<uint8_t> AssignRecord(const char* number, size_t size) {
  ControlTextPacket p;
  p.control = ControlPacket(ControlType::AssignUserId);
  std::snprintf(p.text, sizeof p.text, "%s", number);
  std::vector<uint8_t> bytes(sizeof p);
  std::memcpy(bytes.data(), &p, sizeof p);
  bytes.resize(size);
  return bytes;
}

TEST(StartupControlHandler, TheAssignedNumberIsTakenAndEveryRecordGoesOn) {
  struct Next : ChannelHandlers {
    int records = 0;
    void OnControlPacket(const uint8_t*, size_t) override { ++records; }
  } next;
  std::vector<int32_t> numbers;
  StartupControlHandler handler(&next, [&](int32_t n) { numbers.push_back(n); });
  struct Case {
    std::vector<uint8_t> record;
    std::vector<int32_t> numbers;
  } cases[] = {
      {AssignRecord("17", sizeof(ControlTextPacket)), {17}},
      {AssignRecord("17", 76), {}},  // no text
      {AssignRecord("x", sizeof(ControlTextPacket)), {}},
      {AssignRecord("-4", sizeof(ControlTextPacket)), {}},
  };
  int sent = 0;
  for (const Case& c : cases) {
    numbers.clear();
    handler.OnControlPacket(c.record.data(), c.record.size());
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(next.records, ++sent);
  }
}

}  // namespace
