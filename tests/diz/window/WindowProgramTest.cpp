// DIZ with its window under Xvfb (openbox and trayer from scripts/services)
// in the test's own network namespace: the window serves a client and is
// grabbed to PNG; SIGTERM and a close answered Yes end the program with 0;
// minimised it goes to the notification area and a double click on the
// icon brings it back; a second start brings it up on top; on a display
// without a tray host minimising keeps it within the window manager's
// reach. The pictures go to build/artifacts/diz (the paths are printed).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "common/util/CIniFile.h"
#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"
#include "support/ProtocolClient.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"
#include "support/X11Windows.h"

using namespace std::chrono_literals;
using namespace testclient;
using testsupport::waitUntil;
using testx11::Shell;
using testx11::Windows;

namespace {

const std::string kTitle = "Tandora多媒体视频会议系统 DIZ服务器 1.0";

class WindowProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (scripts/services start)";
    if (!EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
    std::vector<TestRoom> rooms(1);
    rooms[0].roomId = 1;
    rooms[0].name = "第一会议室（总部）";
    std::string error;
    ASSERT_TRUE(MakeTestDatabase(dir.path(), "adminpw", {{"欧阳·娜娜", "n1"}}, rooms, &error)) << error;
    WriteSettings(dir.path(), {{"PassWordValidate", "1"}});
    std::filesystem::create_directories(ARTIFACT_DIR);
  }
  void Start() {
    ASSERT_TRUE(diz.Start(dir.path(), {}, true));
    ASSERT_TRUE(diz.WaitListening(20s)) << diz.Output();
    ASSERT_FALSE(Shown().empty()) << diz.Output();
  }
  // The window's id once it is viewable ("" at the deadline).
  std::string Shown(std::chrono::milliseconds timeout = 10s) {
    std::string id;
    waitUntil(
        [&] {
          const auto w = Windows(kTitle);
          if (w.size() == 1) id = w[0].id;
          return !id.empty();
        },
        timeout, 20ms);
    return id;
  }
  bool Hidden(std::chrono::milliseconds timeout = 10s) {
    return waitUntil([&] { return Windows(kTitle).empty(); }, timeout, 20ms);
  }
  // The tray icon's window ("DIZ", 22 pixels wide inside the tray host's panel).
  std::string TrayIcon() {
    std::smatch m;
    const std::string tree = Shell("xwininfo -root -tree");
    static const std::regex icon(
        "(0x[0-9a-f]+) \"DIZ\": \\(\"DIZ\" \"DIZ\"\\)  (\\d+)x(\\d+)\\+\\d+\\+\\d+  \\+(\\d+)\\+(\\d+)");
    for (auto it = std::sregex_iterator(tree.begin(), tree.end(), icon); it != std::sregex_iterator(); ++it) {
      const int w = std::stoi((*it)[2]), h = std::stoi((*it)[3]);
      if (w < 64 && h < 64 && w > 1) return (*it)[4].str() + " " + (*it)[5].str() + " " + (*it)[2].str();
    }
    return {};
  }
  void Grab(const std::string& name, const std::string& window = "") {
    const std::string path = std::string(ARTIFACT_DIR) + "/" + name;
    EXPECT_EQ(std::system((std::string(GRAB_PATH) + " '" + path + "' " + window + " 2>/dev/null").c_str()),
              0);
    std::printf("screenshot: %s\n", path.c_str());
  }

  testsupport::TempDir dir;
  ServerProcess diz;
};

TEST_F(WindowProgramTest, TheWindowServesAndSigtermEndsItWithZero) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ProtocolClient c;
  ASSERT_TRUE(c.Connect());
  const LoginResult login = c.Login("欧阳·娜娜", "n1");
  EXPECT_EQ(login.verdict, LoginVerdict::Accepted);
  ASSERT_EQ(login.rooms.size(), 1u);
  EXPECT_EQ(CZqKernel_String::Ansi2UTF8(login.rooms[0].roomName), "第一会议室（总部）");
  Grab("window.png", Shown());
  ASSERT_TRUE(diz.Signal(SIGTERM));
  EXPECT_EQ(diz.WaitExit(15s), 0) << diz.Output();
}

TEST_F(WindowProgramTest, TheCloseQuestionAnsweredYesEndsItWithZero) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string id = Shown();
  Shell("xdotool windowactivate --sync " + id + " key --window " + id + " alt+F4");
  std::string question;
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto w = Windows("提示");
        if (!w.empty()) question = w[0].id;
        return !question.empty();
      },
      10s, 20ms));
  Grab("close-question.png");
  // Return presses the default button, Yes.
  Shell("xdotool windowactivate --sync " + question + " sleep 0.2 key Return");
  EXPECT_EQ(diz.WaitExit(15s), 0) << diz.Output();
}

TEST_F(WindowProgramTest, MinimisedToTheTrayADoubleClickBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Shell("xdotool windowminimize " + Shown());
  ASSERT_TRUE(Hidden());
  std::string icon;
  ASSERT_TRUE(waitUntil([&] { return !(icon = TrayIcon()).empty(); }, 10s, 20ms));
  Grab("tray.png");
  std::istringstream at(icon);
  int x = 0, y = 0, w = 0;
  at >> x >> y >> w;
  Shell("xdotool mousemove " + std::to_string(x + w / 2) + " " + std::to_string(y + 10) +
        " click --repeat 2 --delay 80 1");
  EXPECT_FALSE(Shown().empty());
  EXPECT_TRUE(waitUntil([&] { return TrayIcon().empty(); }, 10s, 20ms));  // the icon is gone
}

TEST_F(WindowProgramTest, ASecondStartBringsTheWindowUpOnTop) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Shell("xdotool windowminimize " + Shown());
  ASSERT_TRUE(Hidden());
  ServerProcess second;
  ASSERT_TRUE(second.Start(dir.path(), {}, true));
  EXPECT_EQ(second.WaitExit(15s), 3);
  const std::string id = Shown();
  ASSERT_FALSE(id.empty());
  EXPECT_NE(Shell("xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
}

TEST_F(WindowProgramTest, WithoutATrayHostMinimisingKeepsTheWindowReachable) {
  testx11::PrivateDisplay display;  // openbox, no trayer
  ASSERT_TRUE(display.Ready());
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string id = Shown();
  Shell("xdotool windowminimize " + id);
  ASSERT_TRUE(waitUntil(
      [&] { return Shell("xprop -id " + id + " WM_STATE").find("Iconic") != std::string::npos; }, 10s, 20ms));
  // The window manager still has it: activating it shows it again.
  Shell("xdotool windowactivate " + id);
  EXPECT_FALSE(Shown().empty());
  ASSERT_TRUE(diz.Signal(SIGTERM));
  EXPECT_EQ(diz.WaitExit(15s), 0) << diz.Output();
}

}  // namespace
