// The meeting commands' rules as tables: the players' busy texts, the
// recording checks and stops, the chairman's refusals, the receive
// statistics' figures and the duration text; the shell's services:
// autostart toggled in a configuration folder of the test's own, the web
// site's address, and the upgrade with a stub updater (a planted one in
// the current folder never runs).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "client/commands/FakeRecorder.h"
#include "client/commands/MeetingCommands.h"
#include "client/core/CoreHarness.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/rules/ShellServices.h"
#include "common/util/CIniFile.h"
#include "common/util/CRegistry.h"
#include "support/TestSupport.h"

namespace {

namespace mc = meetingcommands;
using coretest::FakeRecorder;
using coretest::ScriptedEffects;

TEST(MeetingCommandsTest, PlayersExcludeEachOtherInTheTablesOrder) {
  using P = mc::Player;
  struct Case {
    P player;
    mc::OpenPlayers open;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {P::Movie, {}, std::nullopt},
      {P::Movie, {.movie = true}, std::nullopt},  // shown again
      {P::Movie, {.music = true, .playback = true}, "背景MP3正在播放，请关闭后再打开"},
      {P::Movie, {.playback = true}, "录像回放已经打开，请先关闭"},
      {P::Music, {.movie = true, .playback = true}, "远程流媒体正在播放，请关闭后再打开"},
      {P::Music, {.playback = true}, "录像回放正在播放，请关闭后再打开"},
      {P::Music, {.music = true}, std::nullopt},
      {P::Playback, {.movie = true}, "远程流媒体正在播放，请关闭后再打开"},
      {P::Playback, {.music = true}, "背景mp3正在播放，请关闭后再打开"},
      // An open playback dialog is only shown, even while music plays.
      {P::Playback, {.movie = true, .music = true, .playback = true}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(mc::PlayerBusyText(c.player, c.open), c.text) << int(c.player);
}

TEST(MeetingCommandsTest, RecordingStartChecks) {
  struct Case {
    mc::RecordingFacts facts;
    std::optional<std::string> screen, local;  // refusal texts; "" silent
  };
  const std::string forbidden = "会议室已经设置不能进行录像";
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{.roomAllowsRecording = false}, forbidden, forbidden},
      {{.chairman = true, .roomAllowsRecording = false}, std::nullopt, std::nullopt},
      {{.localRecording = true}, "已经开始录制了本地视频，请线暂停录制本地视频，再录制屏幕", ""},
      {{.screenRecording = true}, std::nullopt, "屏幕录像已经开始，请先暂停后，再录本地视频"},
      {{.cameraFailed = true}, std::nullopt, "视频设备无法打开，不能进行录制"},
  };
  auto text = [](const std::optional<mc::Refusal>& r) -> std::optional<std::string> {
    if (!r) return std::nullopt;
    return r->text;
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(text(mc::StartScreenRecordingRefusal(cases[i].facts)), cases[i].screen) << i;
    EXPECT_EQ(text(mc::StartLocalRecordingRefusal(cases[i].facts)), cases[i].local) << i;
  }
}

TEST(MeetingCommandsTest, RecordingStops) {
  struct Case {
    bool screen;
    bool recording;
    bool yes;
    std::vector<std::string> lines;
    int stops;
  };
  const Case cases[] = {
      {true, false, true, {"notice 没有进行到全屏录制"}, 0},
      {true, true, false, {"ask 是否停止全屏录制?"}, 0},
      {true, true, true, {"ask 是否停止全屏录制?", "system 停止录制屏幕视频", "after"}, 1},
      {false, false, true, {"message 提示 还没有进行本地录制"}, 0},
      {false, true, false, {"ask 是否停止录制本地视频"}, 0},
      {false, true, true, {"ask 是否停止录制本地视频", "system 停止录制本地视频", "after"}, 1},
  };
  for (const Case& c : cases) {
    ScriptedEffects effects;
    effects.answer = c.yes;
    FakeRecorder recorder;
    recorder.recording = c.recording;
    auto after = [&] { effects.lines.Add("after"); };
    if (c.screen)
      mc::StopScreenRecording(effects, recorder, after);
    else
      mc::StopLocalRecording(effects, recorder, after);
    EXPECT_EQ(effects.lines.All(), c.lines);
    EXPECT_EQ(recorder.stops, c.stops);
  }
}

TEST(MeetingCommandsTest, ChairmansCommands) {
  const std::pair<int, const char*> refused[] = {{33100, "只有主席才有该权限"},
                                                 {32978, "只有主席才能进行投票管理"},
                                                 {33124, "只有主席才能进行会议签到管理"},
                                                 {33110, "只有主席才有点对点音视频连线的权限"}};
  for (auto [id, text] : refused) {
    ASSERT_TRUE(mc::ChairmanOnlyRefusal(id, false)) << id;
    EXPECT_EQ(mc::ChairmanOnlyRefusal(id, false)->text, text);
    EXPECT_FALSE(mc::ChairmanOnlyRefusal(id, true)) << id;
  }
  EXPECT_EQ(mc::ChairmanOnlyRefusal(32978, false)->caption, "警告");
  EXPECT_FALSE(mc::ChairmanOnlyRefusal(32980, false));  // the online vote is everybody's
  EXPECT_EQ(mc::PollingRefusal(true)->caption, "警告");
  EXPECT_FALSE(mc::PollingRefusal(false));
  EXPECT_NE(mc::SwitchingRefusal(true)->text.find("正在视频轮巡"), std::string::npos);
  EXPECT_FALSE(mc::SwitchingRefusal(false));
  EXPECT_EQ(mc::LockQuestion(true), "是否解锁会议");
  EXPECT_TRUE(mc::LockQuestion(false).starts_with("是否锁定会议"));
}

TEST(MeetingCommandsTest, VoiceActivationSwitchesTheHeardNumbersByName) {
  const std::map<int32_t, std::string> members = {{1, "alice"}, {2, "bob"}, {3, "carol"}, {4, "dave"},
                                                  {5, "eve"},   {6, "fay"}, {7, ""}};
  auto nameOf = [&](int32_t n, std::string& name) {
    const auto it = members.find(n);
    if (it == members.end()) return false;
    name = it->second;
    return true;
  };
  const struct {
    std::vector<std::string> numbers;
    std::vector<std::string> names;
  } cases[] = {
      {{"2", "3"}, {"bob", "carol"}},
      {{"1", "2"}, {"bob"}},                         // the own voice
      {{"9", "3", "x", "", "3a", " 2"}, {"carol"}},  // unknown and not whole numbers
      {{"2", "02", "7", "-2"}, {"bob"}},             // once; a nameless number
      {{"99999999999", "3"}, {"carol"}},             // beyond any number
  };
  for (const auto& c : cases) EXPECT_EQ(mc::SpeakerNames(c.numbers, nameOf, "alice"), c.names);

  // Five steady speakers with the small windows open fill only those
  // three; a speaker its window shows already is marked so.
  const std::vector<std::string> five = {"bob", "carol", "dave", "eve", "fay"};
  auto shows = [](int slot) { return slot == 1 ? std::string("carol") : std::string(); };
  mc::VoicePlan plan = mc::PlanVoiceSwitch(five, true, 9, shows);
  ASSERT_EQ(plan.steps.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(plan.steps[i].slot, i);
    EXPECT_EQ(plan.steps[i].name, five[i]);
    EXPECT_EQ(plan.steps[i].shownAlready, i == 1);
  }
  EXPECT_EQ(plan.cursor, 3);
  // Without them, the video view's panes from window 3 on, the cursor
  // wrapping inside the panes.
  plan = mc::PlanVoiceSwitch(five, false, 4, shows);
  ASSERT_EQ(plan.steps.size(), 4u);
  EXPECT_EQ(plan.steps[3].slot, 6);
  EXPECT_EQ(plan.cursor, 3);
  EXPECT_TRUE(mc::PlanVoiceSwitch({}, true, 4, shows).steps.empty());
  EXPECT_TRUE(mc::PlanVoiceSwitch(five, false, 0, shows).steps.empty());
}

TEST(MeetingCommandsTest, DurationAndRates) {
  const std::pair<int64_t, const char*> durations[] = {
      {0, "00:00:00"}, {3725, "01:02:05"}, {59, "00:00:59"}, {360000, "100:00:00"}, {-3, "00:00:00"}};
  for (auto [seconds, text] : durations) EXPECT_EQ(mc::FormatDuration(seconds), text) << seconds;
  // Integer division first: 7 of 1000 is 0 %; a divisor of 0 shows 0 %.
  const std::tuple<uint32_t, uint32_t, const char*> rates[] = {{7, 1000, "0%"},
                                                               {10, 1000, "1%"},
                                                               {0, 0, "0%"},
                                                               {5, 0, "0%"},
                                                               {1, 3, "33%"},
                                                               {3, 3, "100%"},
                                                               {4000000000u, 4000000000u, "100%"}};
  for (auto [v, d, text] : rates) EXPECT_EQ(ReceiveStatistics::Rate(v, d), text) << v << "/" << d;
}

TEST(MeetingCommandsTest, ReceiveStatisticsWindowLasts31Ticks) {
  ReceiveStatistics stats;
  stats.AddVideoReceived();  // before the window opens: cleared
  stats.Start();
  EXPECT_EQ(stats.Countdown(), 30);
  for (int i = 0; i < 1000; ++i) stats.AddVideoReceived();
  stats.AddVideoLostInTransfer(7);
  stats.AddVideoLostInProcessing(20);
  for (int i = 0; i < 4; ++i) stats.AddAudioPlayed();
  stats.AddAudioFailed();
  for (int tick = 0; tick < 30; ++tick) ASSERT_FALSE(stats.Tick()) << tick;
  EXPECT_EQ(stats.Countdown(), 0);
  const auto figures = stats.Tick();
  ASSERT_TRUE(figures);
  EXPECT_EQ(figures->received, "1000个");
  EXPECT_EQ(figures->lostInTransfer, "7个");
  EXPECT_EQ(figures->videoLossRate, "0%");
  EXPECT_EQ(figures->videoFailureRate, "2%");
  EXPECT_EQ(figures->audioFailureRate, "25%");
  EXPECT_EQ(stats.Countdown(), 30);
  // The next window starts from cleared counters.
  for (int tick = 0; tick < 30; ++tick) ASSERT_FALSE(stats.Tick());
  const auto empty = stats.Tick();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->received, "0个");
  EXPECT_EQ(empty->audioFailureRate, "0%");
}

// --- Shell services -----------------------------------------------------------

struct ShellServicesTest : ::testing::Test {
  testsupport::TempDir dir;
  std::string savedConfig;
  std::unique_ptr<CClientSettings> settings;
  void SetUp() override {
    if (const char* c = getenv("XDG_CONFIG_HOME")) savedConfig = c;
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    settings = std::make_unique<CClientSettings>(
        (dir / "Client.ini").string(),
        std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false));
    settings->LoadFromIni();
  }
  void TearDown() override {
    if (savedConfig.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  }
  std::filesystem::path entry() const { return dir / "config" / "autostart" / "TandoraExBootRun.desktop"; }
};

TEST_F(ShellServicesTest, AutostartToggledTwiceLeavesNoEntry) {
  const std::string program = shellservices::AutoStartProgram();
  EXPECT_TRUE(program.ends_with("/Tandora")) << program;
  ASSERT_TRUE(shellservices::ToggleAutoStart(*settings, program));
  EXPECT_EQ(settings->GetIsAutoRun(), 1);
  ASSERT_TRUE(std::filesystem::exists(entry()));
  const std::string desktop = testsupport::readFile(entry());
  EXPECT_NE(desktop.find("Exec="), std::string::npos) << desktop;
  EXPECT_NE(desktop.find(program), std::string::npos) << desktop;
  CRegistry reader;
  reader.OpenKey(CRegistry::kRunKey);
  std::string value;
  EXPECT_EQ(reader.ReadString(shellservices::kRunValue, value), 1);
  EXPECT_EQ(value, program);

  ASSERT_TRUE(shellservices::ToggleAutoStart(*settings, program));
  EXPECT_EQ(settings->GetIsAutoRun(), 0);
  EXPECT_FALSE(std::filesystem::exists(entry()));
  EXPECT_EQ(CIniFile((dir / "Client.ini").string()).Lookup("Client", "isAutoRun"), "0");
  // An entry removed by hand: switching off again still succeeds.
  settings->SetIsAutoRun(1);
  EXPECT_TRUE(shellservices::ToggleAutoStart(*settings, program));
  EXPECT_FALSE(std::filesystem::exists(entry()));
}

TEST_F(ShellServicesTest, WebSiteIsAnHttpAddressOrNothing) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"", std::nullopt},
      {"https://example.org/x", "https://example.org/x"},
      {"http://example.org", "http://example.org"},
      {"www.example.org", "http://www.example.org"},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"http://a b", std::nullopt},
  };
  for (const auto& [value, url] : cases) {
    CIniFile((dir / "Client.ini").string()).WriteString("Client", "webSite", value, true);
    EXPECT_EQ(shellservices::WebSiteAddress(*settings), url) << value;
  }
}

TEST_F(ShellServicesTest, UpgradeStartsTheUpdaterBesideTheProgramNeverTheOneHere) {
  namespace fs = std::filesystem;
  const fs::path programs = dir / "programs", here = dir / "here";
  fs::create_directories(programs);
  fs::create_directories(here);
  auto stub = [](const fs::path& file, const fs::path& mark) {
    testsupport::writeFile(file, "#!/bin/sh\necho started > '" + mark.string() + "'\n");
    fs::permissions(file, fs::perms::owner_all);
  };
  stub(programs / "Update", dir / "started-beside");
  stub(here / "Update", dir / "started-here");
  const fs::path saved = fs::current_path();
  fs::current_path(here);
  std::string error;
  EXPECT_TRUE(shellservices::StartUpgrade(&error, programs.string())) << error;
  // A program folder without an updater is an error, never a success, and
  // the planted one in the current folder is not run instead.
  EXPECT_FALSE(shellservices::StartUpgrade(&error, (dir / "nowhere").string()));
  EXPECT_FALSE(error.empty());
  fs::current_path(saved);
  EXPECT_TRUE(
      testsupport::waitUntil([&] { return fs::exists(dir / "started-beside"); }, std::chrono::seconds(10)));
  EXPECT_FALSE(fs::exists(dir / "started-here"));
}

}  // namespace
