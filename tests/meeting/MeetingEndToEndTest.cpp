// A meeting of two through the real programs on two hosts (MeetingHosts.h):
// the test's own network namespace is host A, a second namespace joined to
// it by a veth pair is host B, each with its own Xvfb and PulseAudio. The
// DIZ runs on A with a room and two users made by its own commands;
// Tandora "alice" (chairman) runs on A, Tandora "bob" on B over the veth
// pair, each with a lavfi camera of its own colour that blinks once a
// second. Both log in and enter; each hears of the other's arrival; chat
// with Chinese text goes both ways, typed into the windows with xdotool and
// read back from the other's chat history; the chairman switches the
// cameras on in her member list and each sees the other's picture change in
// a video window (read back from screenshots); the DIZ is killed with
// SIGKILL and started again, and both clients come back by themselves
// (chat and video flow again). Every window is grabbed to PNG under
// build/artifacts/meeting and the paths are printed; at the end no process
// of the run is left in either namespace.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MeetingScreens.h"
#include "kernel/CZqKernel_String.h"
#include "support/EchoSignals.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using namespace meetinghosts;
using namespace meetingscreens;

namespace {

// The cameras: each its own colour, on for a second and black for the next.
const std::string kAliceCamera = "color=c=black:s=320x240:r=15,geq=r='255*lt(mod(T\\,2)\\,1)':g=0:b=0";
const std::string kBobCamera = "color=c=black:s=320x240:r=15,geq=r=0:g=0:b='255*lt(mod(T\\,2)\\,1)'";

// Where a colour shows on a screenshot, right of the left column (the own
// camera's preview and the member list): how many pixels and their bounds.
using Area = Box;
enum class Colour { Red, Blue };
Area AreaOf(const std::string& png, Colour colour) {
  constexpr int kLeftColumn = 210;
  return BoxOf(
      png,
      [colour](int r, int g, int b) {
        return colour == Colour::Red ? (r > 180 && g < 60 && b < 60) : (b > 180 && r < 60 && g < 60);
      },
      Region{.left = kLeftColumn});
}

class MeetingEndToEnd : public TwoHostTest {
 protected:
  // B's microphone hears B's speaker: what A says comes back to A unless
  // B's canceller takes it out.
  void Configure() override { bob.echoPath = true; }
  void SetUp() override {
    TwoHostTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Both users have switched echo cancellation on (a fresh program
    // folder has it off).
    // The chairman answers requests to speak in a dialog, not in the chat.
    a.WriteClientSettings({{"isAEC", "1"}, {"askSpeakMode", "1"}});
    bob.WriteClientSettings({{"isAEC", "1"}});
    server = hosts.server;
  }

  std::string ClientOutput(const Host& host) { return host.ClientOutput(); }
  std::string History(const Host& host) { return ChatHistory(host); }

  // Grabs the host's screen until a video window has changed twice
  // between `colour` (a block of it at least a quarter of the camera's
  // picture) and dark, within `timeout`: the camera blinks once a second,
  // so pictures flow (a frame left from before shows no change, and a
  // window that goes dark and shows the colour again had a new frame). The
  // area where the colour was seen last.
  Area WaitForFlow(const Host& host, const std::string& file, Colour colour,
                   std::chrono::milliseconds timeout = 30s) {
    constexpr int kPicture = 320 * 240;
    Area seen;
    std::optional<bool> shown;
    int changes = 0;
    waitUntil(
        [&] {
          const Area now = AreaOf(Grab(host, file), colour);
          std::optional<bool> state;
          if (now.pixels >= kPicture / 4) {
            state = true;
            seen = now;
          } else if (now.pixels < kPicture / 20) {
            state = false;
          }
          if (state && shown && *state != *shown) ++changes;
          if (state) shown = state;
          return changes >= 2 && seen.pixels > 0;
        },
        timeout, 100ms);
    return changes >= 2 ? seen : Area{};
  }
  // The chairman clicks a column of a row of her member list (rows from
  // the top, 20 pixels each; columns 1 microphone, 2 camera, 3 documents,
  // 4 screen), at the list's place in the 1920x1080 window.
  void ClickMember(const Host& host, int row, int column) {
    const int x = 128 + (column - 1) * 18, y = 391 + row * 20;
    host.X("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  fs::path server;
  testclient::ServerProcess& diz = hosts.diz;
  Child& aliceClient = hosts.alice;
  Child& bobClient = hosts.bob;
  // More of both clients' environment.
  std::map<std::string, std::string> clientEnv;

  // Both clients log in and enter, the chairman first; she hears of the
  // member's arrival.
  void Enter(const std::string& stage) {
    ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, kAliceCamera, clientEnv));
    aliceWindow = a.MainWindow();
    ASSERT_TRUE(aliceWindow) << ClientOutput(a);
    ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, kBobCamera, clientEnv));
    bobWindow = bob.MainWindow();
    ASSERT_TRUE(bobWindow) << ClientOutput(bob);
    EXPECT_TRUE(waitUntil([&] { return testclient::OnlineCount(server, 1) == 2; }, 20s, 100ms));
    EXPECT_TRUE(Heard(a, "", "bob 已经登陆")) << History(a);
    Grab(a, "alice-" + stage + ".png");
    Grab(bob, "bob-" + stage + ".png");
  }

  // The chairman switches on both members' cameras in her list (both rows:
  // the list's order does not matter); each then sees the other's pattern
  // in a video window.
  void CamerasOn(const std::string& stage) {
    a.X("xdotool windowactivate --sync " + aliceWindow->id);
    ClickMember(a, 0, 2);
    ClickMember(a, 1, 2);
    const Area blueAtAlice = WaitForFlow(a, "alice-" + stage + ".png", Colour::Blue);
    EXPECT_GE(blueAtAlice.pixels, 320 * 240 / 4) << "bob's blue blinking at alice";
    const Area redAtBob = WaitForFlow(bob, "bob-" + stage + ".png", Colour::Red);
    EXPECT_GE(redAtBob.pixels, 320 * 240 / 4) << "alice's red blinking at bob";
    std::printf("bob's picture at alice: %s; alice's at bob: %s\n", blueAtAlice.Text().c_str(),
                redAtBob.Text().c_str());
  }

  // The chairman switches on both members' microphones in her list.
  void MicrophonesOn() {
    a.X("xdotool windowactivate --sync " + aliceWindow->id);
    ClickMember(a, 0, 1);
    ClickMember(a, 1, 1);
  }

  // What one sentence spoken into A's microphone did: how well B's
  // speaker carried it and how late, and what came back to A's speaker.
  struct Spoken {
    double carried = 0, delayMs = 0;
    double heardDb = -100, echoDb = -100, echoCarried = 0;
  };
  // A sentence of speech for A's microphone, as samples and as a file.
  void MakeSpeech() {
    for (const char* tool : {"parec", "pacat"})
      if (testx11::Shell(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
    echotest::SignalMaker maker(root.path());
    ASSERT_TRUE(maker.Speech("en", "Seven green boats sail past the quiet harbour wall before noon.", speech))
        << maker.Error();
    speech = echotest::Normalised(speech, 0.5);
    speechFile = root.path() / "speech.raw";
    testsupport::writeFile(speechFile,
                           std::string(reinterpret_cast<const char*>(speech.data()), speech.size() * 2));
  }
  // Speaks until B hears it (the subscriptions settle meanwhile), within
  // `timeout`; the last try.
  Spoken SpeakUntilHeard(int* tries, std::chrono::milliseconds timeout = 45s) {
    Spoken said;
    waitUntil(
        [&] {
          ++*tries;
          said = Speak();
          return said.carried > 0.5;
        },
        timeout, 1ms);
    return said;
  }
  echotest::Samples speech;
  fs::path speechFile;

  Spoken Speak() {
    Spoken out;
    Recording atBob, atAlice;
    if (!atBob.Start(bob, "speaker") || !atAlice.Start(a, "speaker")) return out;
    if (!waitUntil([&] { return atBob.Size() >= 8000 && atAlice.Size() >= 8000; }, 5s, 20ms)) return out;
    const size_t playedAt = atBob.Size(), playedAtAlice = atAlice.Size();
    Child mouth;
    mouth.Start({"pacat", "--playback", "--raw", "--format=s16le", "--rate=16000", "--channels=1", "-d",
                 "mic", speechFile.string()},
                -1, {{"PULSE_SERVER", a.pulseServer}});
    const size_t tail = 2 * 16000;  // the way through the server and back
    waitUntil(
        [&] {
          return atBob.Size() >= playedAt + speech.size() + tail &&
                 atAlice.Size() >= playedAtAlice + speech.size() + tail;
        },
        20s, 50ms);
    mouth.Stop();
    const echotest::Samples heard = atBob.Take(), back = atAlice.Take();
    const auto [lag, match] = echotest::Align(speech, heard, playedAt, playedAt + tail);
    out.delayMs = static_cast<double>(lag - playedAt) / 16.0;
    out.carried = echotest::Carried(speech, heard, lag > playedAt + 4000 ? lag - 4000 : playedAt);
    out.heardDb = echotest::EnergyDb(heard, lag, std::min(heard.size(), lag + speech.size()));
    // What came back to A, from when it could, judged on its second half:
    // the canceller has had the first to learn B's room.
    const size_t from = playedAtAlice + (lag - playedAt),
                 to = std::min(back.size(), from + speech.size() + tail / 2);
    out.echoDb = echotest::EnergyDb(back, (from + to) / 2, to);
    out.echoCarried = echotest::Carried(speech, back, from);
    return out;
  }

  // The host's sound server as the clients use it: what plays into which
  // sink, what records which source, the sinks' states.
  static std::string SoundState(const Host& host) {
    return host.name + "'s sound server:\n" +
           host.X("pactl list short sink-inputs; pactl list short source-outputs; pactl list short sinks") +
           "\n";
  }

  std::optional<testx11::Window> aliceWindow, bobWindow;
};

TEST_F(MeetingEndToEnd, TwoHostsLogInEnterAndChatInChinese) {
  ASSERT_NO_FATAL_FAILURE(Enter("entered"));
  // Chat both ways, Chinese text typed into the real windows.
  const std::string fromAlice = "大家好，会议开始", fromBob = "收到，声音清楚";
  EXPECT_TRUE(SayUntilHeard(a, *aliceWindow, bob, "alice", fromAlice)) << History(bob);
  EXPECT_TRUE(SayUntilHeard(bob, *bobWindow, a, "bob", fromBob)) << History(a);
  Grab(a, "alice-chat.png");
  Grab(bob, "bob-chat.png");
  const std::string out = ClientOutput(a) + ClientOutput(bob) + diz.Output();
  for (const char* secret : {"alice-pw", "bob-pw"}) EXPECT_EQ(out.find(secret), std::string::npos) << secret;
}

TEST_F(MeetingEndToEnd, TheChairmanSwitchesTheCamerasOnAndEachSeesTheOther) {
  ASSERT_NO_FATAL_FAILURE(Enter("entered"));
  ASSERT_NO_FATAL_FAILURE(CamerasOn("video"));
}

TEST_F(MeetingEndToEnd, SpeechIntoAIsHeardAtBAndNotEchoedBack) {
  ASSERT_NO_FATAL_FAILURE(MakeSpeech());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(Enter("entered"));
  MicrophonesOn();
  int tries = 0;
  SpeakUntilHeard(&tries);
  // Judged on the next sentence: B's canceller has learnt B's room on the
  // first (how much of the first it removes varies with the machine's load).
  const Spoken said = Speak();
  std::printf(
      "speech at B after %d tries: correlation %.2f, %.0f ms late, %.1f dB; back at A %.1f dB, correlation "
      "%.2f\n",
      tries, said.carried, said.delayMs, said.heardDb, said.echoDb, said.echoCarried);
  EXPECT_GT(said.carried, 0.5) << SoundState(a) << SoundState(bob) << ClientOutput(a) << ClientOutput(bob);
  EXPECT_LT(said.delayMs, 1000.0);
  // B's microphone hears A's voice from B's speaker as loud as B heard it;
  // B's canceller keeps it from coming back to A but 15 dB lower at most.
  EXPECT_LE(said.echoDb, said.heardDb - 15.0);
  Grab(a, "alice-speech.png");
  Grab(bob, "bob-speech.png");
}

// How much of the screen's middle (between the side columns, above the
// chat) is dark: the video panes, when the video view is shown.
double DarkMiddle(const std::string& png) {
  const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  int dark = 0, all = 0;
  for (int y = 110; y < std::min(image.height(), 840); y += 4) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 220; x < std::min(image.width(), 1600); x += 4, ++all)
      if (qRed(row[x]) < 40 && qGreen(row[x]) < 40 && qBlue(row[x]) < 40) ++dark;
  }
  return all ? static_cast<double>(dark) / all : 0;
}

TEST_F(MeetingEndToEnd, TheChairmanLeadsAndTheMemberFollowsLeavesAndComesBack) {
  ASSERT_NO_FATAL_FAILURE(Enter("entered"));
  // The chairman takes control of the meeting (her menu 主席控制, its
  // third entry, and Yes to the question).
  a.X("xdotool windowactivate --sync " + aliceWindow->id + " key --delay 300 alt+m Down Down Return");
  ASSERT_TRUE(AnswerYes(a)) << "no question of the mode";
  // The member asks to speak (his menu 用户控制, its first entry, and Yes
  // to the question) and the chairman grants it in the dialog that asks
  // her.
  bob.X("xdotool windowactivate --sync " + bobWindow->id + " key --delay 300 alt+u Return");
  ASSERT_TRUE(AnswerYes(bob)) << "no question to the member";
  ASSERT_TRUE(AnswerYes(a)) << "no request at the chairman" << History(a);
  EXPECT_TRUE(Heard(bob, "", "您已经取得发言权")) << History(bob);
  Grab(a, "alice-floor.png");
  Grab(bob, "bob-floor.png");
  // The chairman lays out four video panes (会议布局, its third entry):
  // the member's window follows.
  const double before = DarkMiddle(Grab(bob, "bob-layout.png"));
  a.X("xdotool windowactivate --sync " + aliceWindow->id + " key --delay 200 alt+l Down Down Return");
  double after = 0;
  EXPECT_TRUE(waitUntil([&] { return (after = DarkMiddle(Grab(bob, "bob-layout.png"))) > 0.5; }, 20s, 200ms))
      << "dark before " << before << ", after " << after;
  Grab(a, "alice-layout.png");
  // The member leaves and comes back.
  EXPECT_EQ(bobClient.Stop(SIGTERM, 20s), 0);
  EXPECT_TRUE(Heard(a, "", "bob 已经退出")) << History(a);
  EXPECT_TRUE(waitUntil([&] { return testclient::OnlineCount(server, 1) == 1; }, 20s, 100ms));
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, kBobCamera));
  bobWindow = bob.MainWindow();
  ASSERT_TRUE(bobWindow) << ClientOutput(bob);
  EXPECT_TRUE(waitUntil([&] { return testclient::OnlineCount(server, 1) == 2; }, 20s, 100ms));
  EXPECT_TRUE(SayUntilHeard(bob, *bobWindow, a, "bob", "我又回来了")) << History(a);
  Grab(a, "alice-rejoined.png");
  Grab(bob, "bob-rejoined.png");
}

// The server dies without a word and comes back on the same folder: both
// clients come back into the meeting by themselves, chat and video flow
// again.
TEST_F(MeetingEndToEnd, BothComeBackAfterTheServerIsKilled) {
  ASSERT_NO_FATAL_FAILURE(MakeSpeech());
  if (IsSkipped()) return;
  // The clients find the server gone after 5 s of silence instead of 30.
  clientEnv["WIRELAY_SILENCE_MS"] = "5000";
  ASSERT_NO_FATAL_FAILURE(Enter("before-kill"));
  ASSERT_NO_FATAL_FAILURE(CamerasOn("before-kill"));
  MicrophonesOn();
  ASSERT_TRUE(diz.Signal(SIGKILL));
  ASSERT_EQ(diz.WaitExit(10s), -1 - SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  const auto since = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  };
  ASSERT_TRUE(diz.Start(server));
  ASSERT_TRUE(diz.WaitListening()) << diz.Output();
  const std::string afterAlice = "服务器重启以后", afterBob = "我也回来了";
  EXPECT_TRUE(SayUntilHeard(a, *aliceWindow, bob, "alice", afterAlice, 90s))
      << History(bob) << ClientOutput(bob);
  const double chat = since();
  EXPECT_TRUE(SayUntilHeard(bob, *bobWindow, a, "bob", afterBob)) << History(a) << ClientOutput(a);
  // Video flows again both ways.
  EXPECT_GT(WaitForFlow(a, "alice-after-restart.png", Colour::Blue, 40s).pixels, 0) << "bob's video at alice";
  EXPECT_GT(WaitForFlow(bob, "bob-after-restart.png", Colour::Red, 40s).pixels, 0) << "alice's video at bob";
  const double video = since();
  // And A's speech reaches B again.
  int tries = 0;
  const Spoken said = SpeakUntilHeard(&tries, 40s);
  EXPECT_GT(said.carried, 0.5) << "A's speech at B after the restart";
  std::printf(
      "after the kill: alice's chat at bob in %.1f s, video both ways in %.1f s, speech at B in %.1f s "
      "(correlation %.2f)\n",
      chat, video, since(), said.carried);
  EXPECT_TRUE(aliceClient.Running());
  EXPECT_TRUE(bobClient.Running());
}

}  // namespace
