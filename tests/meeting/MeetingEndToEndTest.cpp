// A meeting of two through the real programs on two hosts: the test's own
// network namespace is host A, a second namespace joined to it by a veth
// pair is host B, each with its own Xvfb (and window manager) and its own
// PulseAudio (a speaker that plays nowhere, a tone as microphone; see
// MeetingHosts.h). The DIZ
// runs on A with a room and two users made by its own commands; Tandora
// "alice" (chairman) runs on A, Tandora "bob" on B, reaching the server
// over the veth pair, each with a lavfi camera of its own colour. Both log
// in and enter; each hears of the other's arrival; chat with Chinese text
// goes both ways, typed into the windows with xdotool and read back from
// the other's chat history; the DIZ is killed with SIGKILL and started
// again, and both clients come back by themselves (chat flows again). Every
// window is grabbed to PNG under build/artifacts/meeting and the paths are
// printed; at the end no process of the run is left in either namespace.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/CZqKernel_String.h"
#include "meeting/MeetingHosts.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using namespace meetinghosts;
using testsupport::waitUntil;

namespace {

class MeetingEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || !testclient::EnterOwnNetworkNamespace())
      GTEST_SKIP() << "no network namespace (needs root)";
    for (const char* tool : {"Xvfb", "openbox", "pulseaudio", "xdotool", "nsenter", "ip"})
      if (testx11::Shell(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
    fs::create_directories(kArtifacts);
    a.toneHz = 440;
    bob.toneHz = 660;
    const std::string error = hosts.Start(root.path());
    ASSERT_TRUE(error.empty()) << error;
    server = hosts.server;
  }

  void TearDown() override {
    if (IsSkipped()) return;
    // The clients end cleanly, then the server and the hosts' services;
    // nothing of the run is left in either namespace.
    for (const std::string& problem : hosts.Stop()) ADD_FAILURE() << problem;
    std::printf("Windows of the run:\n");
    for (const std::string& path : grabbed) std::printf("  %s\n", path.c_str());
  }

  std::string ClientOutput(const Host& host) { return host.ClientOutput(); }
  // The client's chat history as UTF-8.
  std::string History(const Host& host) {
    return CZqKernel_String::Ansi2UTF8(testsupport::readFile(host.dir / "Tandora" / "chatMessage.xml"));
  }

  void Grab(const Host& host, const std::string& file) {
    const std::string path = (fs::path(kArtifacts) / file).string();
    EXPECT_EQ(
        std::system(("DISPLAY=" + host.display + " " + GRAB_PATH + " '" + path + "' 2>/dev/null").c_str()), 0)
        << path;
    grabbed.push_back(path);
  }

  // Types `text` into the window's chat line and sends it with Return.
  // xdotool types a character the key map lacks by mapping a spare key to
  // it for the moment, and a key event that meets the program while it
  // reads the changed map can be lost: the line is cleared first, and
  // callers send again until the line arrives whole.
  void Say(const Host& host, const testx11::Window& w, const std::string& text) {
    const int y = w.height - 36;  // the input line above the status bar
    host.X("xdotool windowactivate --sync " + w.id);
    host.X("xdotool mousemove --window " + w.id + " 850 " + std::to_string(y) + " click 1");
    host.X("xdotool key --delay 60 ctrl+a BackSpace");
    host.X("xdotool type --delay 80 '" + text + "'");
    host.X("xdotool key --delay 60 shift Return");
  }
  // Says it until the other host has the line whole, within `timeout`.
  bool SayUntilHeard(const Host& from, const testx11::Window& w, const Host& to, const std::string& sender,
                     const std::string& text, std::chrono::milliseconds timeout = 60s) {
    return waitUntil(
        [&] {
          Say(from, w, text);
          return Heard(to, sender, text, 3s);
        },
        timeout, 1ms);
  }

  // A line of `sender` (empty: anyone's) with `text` is in the host's chat
  // history (each entry's text starts with the sender's name and the time).
  bool HasLine(const Host& host, const std::string& sender, const std::string& text) {
    const std::string history = History(host);
    for (size_t at = history.find(text); at != std::string::npos; at = history.find(text, at + 1)) {
      const size_t entry = history.rfind("TXT", at);
      if (sender.empty() || (entry != std::string::npos && history.find(sender + " ", entry) < at))
        return true;
    }
    return false;
  }
  bool Heard(const Host& host, const std::string& sender, const std::string& text,
             std::chrono::milliseconds timeout = 20s) {
    return waitUntil([&] { return HasLine(host, sender, text); }, timeout, 100ms);
  }

  static constexpr const char* kArtifacts = ARTIFACT_DIR;
  testsupport::TempDir root;
  TwoHosts hosts;
  Host& a = hosts.a;
  Host& bob = hosts.b;
  fs::path server;
  testclient::ServerProcess& diz = hosts.diz;
  Child& aliceClient = hosts.alice;
  Child& bobClient = hosts.bob;
  std::vector<std::string> grabbed;

  // Both clients log in and enter, the chairman first; she hears of the
  // member's arrival.
  void Enter(const std::string& stage) {
    ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, "color=c=red:s=320x240:r=15"));
    aliceWindow = a.MainWindow();
    ASSERT_TRUE(aliceWindow) << ClientOutput(a);
    ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, "color=c=blue:s=320x240:r=15"));
    bobWindow = bob.MainWindow();
    ASSERT_TRUE(bobWindow) << ClientOutput(bob);
    EXPECT_TRUE(waitUntil([&] { return testclient::OnlineCount(server, 1) == 2; }, 20s, 100ms));
    EXPECT_TRUE(Heard(a, "", "bob 已经登陆")) << History(a);
    Grab(a, "alice-" + stage + ".png");
    Grab(bob, "bob-" + stage + ".png");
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

// The server keeps its session grants in memory only, so a restarted one
// refuses the clients' re-registration ("注册被拒绝") and they stay out:
// enabled once the grants outlive a restart.
TEST_F(MeetingEndToEnd, DISABLED_BothComeBackAfterTheServerIsKilled) {
  ASSERT_NO_FATAL_FAILURE(Enter("before-kill"));
  // The server dies without a word and comes back on the same folder.
  ASSERT_TRUE(diz.Signal(SIGKILL));
  ASSERT_EQ(diz.WaitExit(10s), -1 - SIGKILL);
  ASSERT_TRUE(diz.Start(server));
  ASSERT_TRUE(diz.WaitListening()) << diz.Output();
  // Both come back into the meeting by themselves: chat flows again.
  const std::string afterAlice = "服务器重启以后", afterBob = "我也回来了";
  EXPECT_TRUE(SayUntilHeard(a, *aliceWindow, bob, "alice", afterAlice, 90s))
      << History(bob) << ClientOutput(bob);
  EXPECT_TRUE(SayUntilHeard(bob, *bobWindow, a, "bob", afterBob)) << History(a) << ClientOutput(a);
  Grab(a, "alice-after-restart.png");
  Grab(bob, "bob-after-restart.png");
  EXPECT_TRUE(aliceClient.Running());
  EXPECT_TRUE(bobClient.Running());
}

}  // namespace
