// The program Tandora under Xvfb against a real DIZ in this test's network
// namespace (one process per case, so each case has its own namespace and
// its own single-instance name): six arguments reach the maximised main
// window, the splash gone and the DIZ counting the member, and SIGTERM ends
// it with 0; hidden in the tray, a second start brings it forward and ends;
// "isMultiExe" 1 runs two; a start while the first is still logging in
// goes on. The splash, the main window and the tray are grabbed to PNG
// under build/artifacts/client.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>

#include "common/util/CIniFile.h"
#include "support/BuildPath.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"
#include "support/X11Windows.h"

using namespace std::chrono_literals;
using namespace testclient;
using testsupport::waitUntil;

namespace {

using testx11::Shell;
using testx11::Window;
using testx11::Windows;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The program with its own program folder, its output in stdout.txt there.
class Tandora : public testsupport::ChildProcess {
 public:
  bool Start(const std::filesystem::path& home, const std::vector<std::string>& args) {
    std::vector<std::string> all = {TANDORA_PATH, "--home", home.string()};
    all.insert(all.end(), args.begin(), args.end());
    return Adopt(testsupport::spawn(all, home / "stdout.txt"));
  }
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (scripts/services start)";
    if (!EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
    room = "会议室-" + std::to_string(::getpid());
    title = "Tandora多媒体视频会议系统 1.0 (" + room + ")";
    std::vector<TestRoom> rooms(1);
    rooms[0].roomId = 1;
    rooms[0].name = room;
    std::string error;
    ASSERT_TRUE(
        MakeTestDatabase(server.path(), "adminpw", {{"alice", "a1", 1}, {"bob", "b1"}}, rooms, &error))
        << error;
    // Logins from the command line are allowed (type 57), passwords checked.
    WriteSettings(server.path(), {{"PassWordValidate", "1"}, {"WebLogin", "3"}});
    ASSERT_TRUE(diz.Start(server.path()));
    ASSERT_TRUE(diz.WaitListening());
    std::filesystem::create_directories(kArtifacts);
  }

  std::filesystem::path Home(const std::string& name, bool multi = false) {
    std::filesystem::path home = clients.path() / name;
    std::filesystem::create_directories(home);
    if (multi) CIniFile((home / "Client.ini").string()).WriteString("Client", "isMultiExe", "1", true);
    return home;
  }
  bool MainWindowShown(size_t count = 1, std::chrono::milliseconds timeout = 60s) {
    return waitUntil(
        [&] {
          const auto w = Windows(title);
          return w.size() == count && w[0].width >= 1900 && w[0].height >= 1000;
        },
        timeout, 100ms);
  }
  void Grab(const std::string& file) {
    const std::string path = (std::filesystem::path(kArtifacts) / file).string();
    EXPECT_EQ(std::system((std::string(GRAB_PATH) + " " + Quoted(path)).c_str()), 0) << path;
  }

  static inline const char* const kArtifacts = ARTIFACT_DIR;
  testsupport::TempDir server, clients;
  ServerProcess diz;
  std::string room, title;
};

TEST_F(ProgramTest, SixArgumentsReachTheMaximisedFrameAndSigtermEndsIt) {
  Tandora alice;
  ASSERT_TRUE(alice.Start(Home("alice"), {"127.0.0.1", "alice", "a1", "1", "1", ""}));
  // The splash (365 x 268 dialog units) shows while the channels connect.
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const Window& w : Windows("Tandora"))
          if (w.width == 548 && w.height == 436) return true;
        return false;
      },
      60s, 20ms));
  Grab("splash.png");
  ASSERT_TRUE(MainWindowShown()) << testsupport::readFile(clients.path() / "alice" / "stdout.txt");
  EXPECT_TRUE(waitUntil([&] { return Windows("Tandora").empty(); }, 5s, 50ms)) << "the splash is gone";
  EXPECT_TRUE(waitUntil([&] { return OnlineCount(server.path(), 1) == 1; }, 10s, 50ms));
  Grab("main-window.png");
  ASSERT_TRUE(alice.Signal(SIGTERM));
  const std::optional<int> code = alice.WaitExit(15s);
  const std::string log = testsupport::readFile(clients.path() / "alice" / "stdout.txt");
  EXPECT_EQ(code, 0) << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
  EXPECT_EQ(log.find("a1"), std::string::npos) << "the password is never logged";
}

TEST_F(ProgramTest, HiddenInTheTrayASecondStartBringsItForward) {
  if (Windows("panel").empty()) GTEST_SKIP() << "no tray host on the display";
  Tandora first, second;
  ASSERT_TRUE(first.Start(Home("alice"), {"127.0.0.1", "alice", "a1", "1", "1"}));
  ASSERT_TRUE(MainWindowShown());
  // CTRL+ALT+W hides the window behind its tray icon.
  ASSERT_TRUE(waitUntil(
      [&] {
        Shell("xdotool key ctrl+alt+w");
        return waitUntil([&] { return Windows(title).empty(); }, 500ms, 20ms);
      },
      10s, 1ms));
  // The tray host shows the icon once it has taken it in.
  EXPECT_TRUE(waitUntil(
      [&] {
        const auto panel = Windows("panel");
        return !panel.empty() && panel[0].width >= 16;
      },
      5s, 20ms));
  Grab("tray.png");
  ASSERT_TRUE(second.Start(Home("alice"), {"127.0.0.1", "alice", "a1", "1", "1"}));
  EXPECT_EQ(second.WaitExit(15s), 0);
  EXPECT_TRUE(MainWindowShown(1, 10s));
  EXPECT_TRUE(first.Running());
  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitExit(15s), 0);
}

TEST_F(ProgramTest, IsMultiExeOneRunsTwo) {
  Tandora alice, bob;
  ASSERT_TRUE(alice.Start(Home("alice", true), {"127.0.0.1", "alice", "a1", "1", "1"}));
  ASSERT_TRUE(MainWindowShown());
  ASSERT_TRUE(bob.Start(Home("bob", true), {"127.0.0.1", "bob", "b1", "0", "1"}));
  EXPECT_TRUE(MainWindowShown(2));
  EXPECT_TRUE(waitUntil([&] { return OnlineCount(server.path(), 1) == 2; }, 10s, 50ms));
  for (Tandora* t : {&alice, &bob}) t->Signal(SIGTERM);
  EXPECT_EQ(alice.WaitExit(15s), 0);
  EXPECT_EQ(bob.WaitExit(15s), 0);
}

TEST_F(ProgramTest, AStartDuringTheFirstsLoginGoesOn) {
  // The first start's login finds no answer: it stays at its login's
  // message, with no main window.
  ASSERT_TRUE(diz.Signal(SIGSTOP));
  Tandora first, second;
  ASSERT_TRUE(first.Start(Home("alice"), {"127.0.0.1", "alice", "a1", "1", "1"}));
  ASSERT_TRUE(waitUntil([&] { return !Windows("提示").empty(); }, 30s, 50ms));
  ASSERT_TRUE(diz.Signal(SIGCONT));
  ASSERT_TRUE(second.Start(Home("bob"), {"127.0.0.1", "bob", "b1", "0", "1"}));
  EXPECT_TRUE(MainWindowShown());
  EXPECT_TRUE(first.Running());
  for (Tandora* t : {&first, &second}) t->Signal(SIGTERM);
  EXPECT_EQ(first.WaitExit(15s), 0);
  EXPECT_EQ(second.WaitExit(15s), 0);
}

// Two users on one machine, each in a program folder of his own and
// without isMultiExe: both programs run; a start in a folder whose program
// shows its window brings it forward and ends.
class FirstTrialProgramFolders : public ProgramTest {};

TEST_F(FirstTrialProgramFolders, EachFolderRunsItsOwnProgram) {
  Tandora alice, bob, again;
  ASSERT_TRUE(alice.Start(Home("alice"), {"127.0.0.1", "alice", "a1", "1", "1"}));
  ASSERT_TRUE(MainWindowShown());
  ASSERT_TRUE(bob.Start(Home("bob"), {"127.0.0.1", "bob", "b1", "0", "1"}));
  EXPECT_TRUE(MainWindowShown(2)) << testsupport::readFile(clients.path() / "bob" / "stdout.txt");
  EXPECT_TRUE(waitUntil([&] { return OnlineCount(server.path(), 1) == 2; }, 10s, 50ms));
  EXPECT_TRUE(bob.Running());
  std::filesystem::create_directories(std::filesystem::path(kArtifacts) / ".." / "first-trial");
  Grab("../first-trial/two-folders.png");

  ASSERT_TRUE(again.Start(Home("alice"), {"127.0.0.1", "alice", "a1", "1", "1"}));
  EXPECT_EQ(again.WaitExit(15s), 0);
  EXPECT_TRUE(MainWindowShown(2, 5s));
  EXPECT_EQ(OnlineCount(server.path(), 1), 2);
  for (Tandora* t : {&alice, &bob}) t->Signal(SIGTERM);
  EXPECT_EQ(alice.WaitExit(15s), 0);
  EXPECT_EQ(bob.WaitExit(15s), 0);
}

}  // namespace
