// The video windows and layouts of three running clients under Xvfb
// against a real DIZ in this test's network namespace: a chairman and two
// members, each the program's start-up with its six-argument login in a
// child process of this binary (ChildClient.h), driven by command ids and
// object names, each camera a lavfi colour of its own (alice red, bob
// lime, carol blue) so that a pixel tells whose video a window shows.
// The chairman's splits and window-layout models reach the members and the
// videos it switches fill the same windows there; a member's split changes
// its own window only; split-screen sharing goes on and off; a polling of
// the two members in one window rotates. Every step's windows are grabbed
// under build/artifacts/client.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <cstring>
#include <filesystem>

#include "ChildClient.h"
#include "FrameFixture.h"
#include "MeetingChildCommands.h"
#include "capture/CaptureDevices.h"
#include "client/controls/CQuickList.h"
#include "client/protocol/VideoDialogRules.h"
#include "client/protocol/VideoLayout.h"
#include "client/shell/CUserListView.h"
#include "client/shell/CVideoChoiceDlg.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/CVideoConferenceVideoView.h"
#include "client/shell/ProgramMedia.h"
#include "common/util/CIniFile.h"
#include "render/VideoWidget.h"
#include "support/BuildPath.h"
#include "support/ServerProcess.h"

using namespace std::chrono_literals;
using testsupport::JoinFields;
using testsupport::SplitFields;

namespace {

constexpr const char* kMemberPart = "--video-layout-client";
namespace cmd = videolayout::cmd;
using Frame = CVideoConferenceMainFrame;

// A window's picture as one letter: R, G or B for a colour that clearly
// dominates its centre, ? for another picture, . for a window not shown,
// not painted yet or black.
char Letter(QWidget* window) {
  auto* picture = dynamic_cast<render::VideoWidget*>(window);
  if (!picture || !picture->isVisible() || picture->PaintedFrames() == 0) return '.';
  const QImage image = picture->grab().toImage();
  const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
  const int r = c.red(), g = c.green(), b = c.blue();
  if (r < 40 && g < 40 && b < 40) return '.';  // a closed window
  if (r > 160 && g < 90 && b < 90) return 'R';
  if (g > 160 && r < 90 && b < 90) return 'G';
  if (b > 160 && r < 90 && g < 90) return 'B';
  return '?';
}

// ---------------------------------------------------------------------------
// The child: one client, its commands read from standard input.

class Driver {
 public:
  Driver(CVideoConferenceApp& app, ui::ScriptedPrompter&) : m_app(app) {}

 private:
  std::vector<std::string> run(const std::vector<std::string>& f) {
    if (auto common = MainWindowCommand(m_app, f)) return *common;
    const std::string& c = f[0];
    Frame* frame = m_app.MainFrame();
    if (!frame) return {"no window"};
    if (auto meeting = MeetingWindowCommand(*frame, f)) return *meeting;
    const MeetingState& state = frame->Core().State();
    // Every window's letter, index 0 first (three small ones, then the
    // video view's 25 in slot order).
    if (c == "colours") {
      std::string letters;
      for (int i = 0; i < frame->VideoWindowCount(); ++i) letters += Letter(frame->VideoWindow(i));
      return {letters};
    }
    if (c == "bound") {
      int bound = 0;
      for (int i = 0; i < frame->VideoWindowCount(); ++i) bound += frame->VideoWindowUser(i).empty() ? 0 : 1;
      return {std::to_string(bound)};
    }
    if (c == "users") {
      std::vector<std::string> users;
      for (int i = 0; i < frame->VideoWindowCount(); ++i) users.push_back(frame->VideoWindowUser(i));
      return users;
    }
    // The panes of the video view, the meeting tab, whether the small
    // remote panes and the text pane show.
    if (c == "layout") {
      const auto* tabs = frame->findChild<QTabWidget*>();
      return {std::to_string(frame->VideoView()->PaneCount()),
              std::to_string(tabs ? tabs->currentIndex() : -1),
              frame->Pane(Frame::kRemoteVideoPane1)->isVisible() ? "1" : "0",
              frame->Pane(Frame::kTextPane)->isVisible() ? "1" : "0"};
    }
    // Split-screen sharing, the screen watched (or sent), the room following
    // the chairman's video switches.
    if (c == "sharing") {
      const auto screens = state.Subscriptions(Subscription::Screen);
      return {state.SplitScreenSharing() ? "1" : "0", screens.empty() ? "" : screens.front(),
              state.AutoVideoSync() ? "1" : "0"};
    }
    // The right button on window `index`, then the menu's item `text`.
    if (c == "menu" && f.size() == 3) {
      QWidget* window = frame->VideoWindow(std::stoi(f[1]));
      if (!window || !window->isVisible()) return {"no window"};
      QTest::mousePress(window, Qt::RightButton, {}, window->rect().center());
      QTest::mouseRelease(window, Qt::RightButton, {}, window->rect().center());
      auto* menu = frame->findChild<QMenu*>("videoMenu");
      if (!menu || !menu->isVisible()) return {"no menu"};
      QAction* chosen = nullptr;
      std::vector<std::string> texts;
      for (QAction* a : menu->actions()) {
        texts.push_back(a->text().toStdString());
        if (a->text().toStdString() == f[2]) chosen = a;
      }
      menu->hide();
      if (!chosen) return texts;
      chosen->trigger();
      return {"chosen"};
    }
    // Dialog 243: the model checked, then "应用并同步布局".
    if (c == "model" && f.size() == 2) {
      if (!frame->RunCommand(cmd::kLayoutSelect)) return {"refused"};
      auto* dialog = frame->findChild<QDialog*>("243");
      if (!dialog) return {"no dialog"};
      for (const auto& choice : videodialogs::kModelChoices)
        if (choice.model == std::stoi(f[1]))
          if (auto* radio = dialog->findChild<QRadioButton*>(QString::number(choice.radio)))
            radio->setChecked(true);
      auto* sync = dialog->findChild<QPushButton*>("1196");
      if (!sync) return {"no button"};
      QTest::mouseClick(sync, Qt::LeftButton);
      return {"synced"};
    }
    // Dialog 207: the members named checked, one video a step every
    // second, "开始".
    if (c == "poll") {
      if (!frame->RunCommand(32939)) return {"refused"};
      auto* dialog = frame->findChild<CTurnVideoDlg*>("207");
      if (!dialog) return {"no dialog"};
      QTableWidget* list = dialog->List();
      for (int row = 0; row < list->rowCount(); ++row)
        for (size_t n = 1; n < f.size(); ++n)
          if (list->item(row, 0) && list->item(row, 0)->text().toStdString() == f[n])
            list->item(row, 0)->setCheckState(Qt::Checked);
      dialog->findChild<QComboBox*>("1021")->setCurrentIndex(0);
      dialog->findChild<QLineEdit*>("1106")->setText("1");
      QTest::mouseClick(dialog->findChild<QPushButton*>("1105"), Qt::LeftButton);
      return {frame->PollingRunning() ? "polling" : "not polling"};
    }
    if (c == "stop-poll") {
      frame->StopPolling();
      return {"stopped"};
    }
    return {"unknown"};
  }

  CVideoConferenceApp& m_app;
  LineCommands m_commands{[this](const std::vector<std::string>& f) { return run(f); }};
};

// ---------------------------------------------------------------------------
// The test.

struct Client : ChildClient {
  // The reply once it is `want`; empty when it never is.
  std::vector<std::string> AllUntil(const std::vector<std::string>& command,
                                    const std::vector<std::string>& want) {
    return Until(command, [&](const auto& r) { return r == want; });
  }
};

// The letters of windows `from` to `to` - 1.
std::string Part(const std::string& letters, size_t from, size_t to) {
  return letters.size() >= to ? letters.substr(from, to - from) : letters;
}

constexpr size_t kSmall = 3;  // the small remote windows come first

class VideoLayoutEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartRoomServer(
        server.path(), diz, {{"alice", "a1", 1, 1}, {"bob", "b1", 0, 1}, {"carol", "c1", 0, 1}}));
    if (IsSkipped()) return;
    std::filesystem::create_directories(ARTIFACT_DIR);
    ASSERT_NO_FATAL_FAILURE(Start(chair, "alice", "a1", true, "red"));
    ASSERT_NO_FATAL_FAILURE(Start(bob, "bob", "b1", false, "lime"));
    ASSERT_NO_FATAL_FAILURE(Start(carol, "carol", "c1", false, "blue"));
    for (Client* c : {&chair, &bob, &carol}) {
      EXPECT_EQ(c->First({"members"}, [](const std::string& n) { return n == "3"; }), "3") << c->Log();
      ASSERT_EQ(c->One({"camera"}), "1") << c->Log();
    }
    // The chairman's control mode, in which its layouts are the room's.
    EXPECT_EQ(chair.One({"command", "32918"}), "ran");
    for (Client* c : {&chair, &bob, &carol})
      EXPECT_EQ(c->First({"mode"}, [](const std::string& m) { return m == "1"; }), "1") << c->name;
  }
  void TearDown() override {
    for (Client* c : {&chair, &bob, &carol})
      if (c->process.Running()) {
        c->One({"quit"});
        c->process.WaitExit(20s);
      }
  }

  // The client's folder, its camera the lavfi `colour`, then the program.
  void Start(Client& c, const std::string& name, const std::string& password, bool chairman,
             const std::string& colour) {
    c.name = name;
    c.home = clients.path() / name;
    std::filesystem::create_directories(c.home);
    const std::string camera = "color=c=" + colour + ":s=320x240:r=15";
    ::setenv(capture::kTestCameraVariable, camera.c_str(), 1);
    const CIniFile ini((c.home / "Client.ini").string());
    ini.WriteString("Client", "isMultiExe", "1", true);
    ini.WriteInt("Client", "videodeviceID", static_cast<int>(capture::ListDevices().size()));
    ASSERT_TRUE(c.process.Start(
        {kMemberPart, c.home.string(), "127.0.0.1", name, password, chairman ? "1" : "0", "1"},
        c.home / "stderr.txt"));
    ::unsetenv(capture::kTestCameraVariable);
    ASSERT_EQ(c.First(
                  {"ready"}, [](const std::string& r) { return r == "1"; }, 60s),
              "1")
        << c.Log();
  }
  // Each client's window grabbed as video-layout-<step>-<name>.png.
  void GrabAll(const std::string& step) {
    for (Client* c : {&chair, &bob, &carol})
      EXPECT_EQ(c->One({"grab", Artifact("video-layout-" + step + "-" + c->name + ".png")}), "1") << c->name;
  }
  static std::string Artifact(const std::string& file) {
    return (std::filesystem::path(ARTIFACT_DIR) / file).string();
  }
  // Waits until the client's layout is `want` (panes, tab, small panes, text pane).
  std::vector<std::string> Layout(Client& c, const std::vector<std::string>& want) {
    return c.AllUntil({"layout"}, want);
  }

  testsupport::TempDir server, clients;
  testclient::ServerProcess diz;
  Client chair, bob, carol;
};

TEST_F(VideoLayoutEndToEnd, TheChairmansSplitsModelsAndVideosReachTheMembersAndAMembersSplitStaysItsOwn) {
  // The chairman switches bob's and then carol's video for the room from
  // the member list; every client shows them in the same windows.
  EXPECT_EQ(chair.One({"click", "bob", "2"}), "clicked") << chair.Log();
  const auto bobShown = [](const std::string& s) { return std::count(s.begin(), s.end(), 'G') == 1; };
  ASSERT_TRUE(bobShown(chair.First({"colours"}, bobShown, 30s))) << JoinFields(chair.Ask({"users"}));
  EXPECT_EQ(chair.One({"click", "carol", "2"}), "clicked");
  const auto twoShown = [](const std::string& s) {
    return std::count(s.begin(), s.end(), 'G') == 1 && std::count(s.begin(), s.end(), 'B') == 1;
  };
  const std::string atChair = chair.First({"colours"}, twoShown, 30s);
  ASSERT_TRUE(twoShown(atChair)) << atChair << " " << JoinFields(chair.Ask({"users"})) << chair.Log();
  EXPECT_EQ(carol.First(
                {"colours"}, [&](const std::string& s) { return s == atChair; }, 30s),
            atChair)
      << carol.Log();
  EXPECT_EQ(bob.First(
                {"colours"}, [&](const std::string& s) { return s == atChair; }, 30s),
            atChair)
      << bob.Log();
  GrabAll("switched");

  // The chairman's splits: 4, 9, 1 panes, then model 105 (the small and
  // the text panes closed, 4 panes).
  const struct {
    int command;
    std::vector<std::string> layout;
  } splits[] = {{cmd::kSplit4, {"4", "0", "1", "1"}},
                {cmd::kSplit9, {"9", "0", "1", "1"}},
                {cmd::kSplit1, {"1", "0", "1", "1"}}};
  for (const auto& s : splits) {
    EXPECT_EQ(chair.One({"command", std::to_string(s.command)}), "ran");
    for (Client* c : {&chair, &bob, &carol})
      EXPECT_EQ(Layout(*c, s.layout), s.layout) << c->name << " after " << s.command << c->Log();
    GrabAll(s.layout[0] + "-panes");
  }
  EXPECT_EQ(chair.One({"model", "105"}), "synced");
  const std::vector<std::string> model105 = {"4", "0", "0", "0"};
  for (Client* c : {&chair, &bob, &carol}) EXPECT_EQ(Layout(*c, model105), model105) << c->name << c->Log();
  // With the small panes closed the videos the chairman switches go to the
  // video view's windows, the same ones everywhere.
  EXPECT_EQ(chair.One({"menu", "4", "bob"}), "chosen");
  const auto bobInView = [](const std::string& s) {
    return Part(s, kSmall, kSmall + 4).find('G') != std::string::npos;
  };
  const std::string view = chair.First({"colours"}, bobInView, 30s);
  ASSERT_TRUE(bobInView(view)) << view;
  EXPECT_EQ(Part(view, kSmall, kSmall + 4), ".G..") << view;
  for (Client* c : {&bob, &carol})
    EXPECT_EQ(Part(c->First(
                       {"colours"},
                       [&](const std::string& s) {
                         return Part(s, kSmall, kSmall + 4) == Part(view, kSmall, kSmall + 4);
                       },
                       30s),
                   kSmall, kSmall + 4),
              Part(view, kSmall, kSmall + 4))
        << c->name << c->Log();
  GrabAll("model-105");

  // A member's split is its own: bob at 9 panes, the others stay at 4.
  EXPECT_EQ(bob.One({"command", std::to_string(cmd::kSplit9)}), "ran");
  const std::vector<std::string> bobAt9 = {"9", "0", "0", "0"};
  EXPECT_EQ(Layout(bob, bobAt9), bobAt9);
  EXPECT_EQ(bob.One({"grab", Artifact("video-layout-member-split-9-bob.png")}), "1");
  // A record the chairman's client would have relayed has had time to
  // arrive when the chairman's own next record does.
  EXPECT_EQ(chair.One({"command", std::to_string(cmd::kWhiteboard)}), "ran");
  for (Client* c : {&bob, &carol}) {
    const auto layout = c->AllUntil({"layout"}, {c == &bob ? "9" : "4", "3", "0", "0"});
    EXPECT_EQ(layout, (std::vector<std::string>{c == &bob ? "9" : "4", "3", "0", "0"})) << c->name;
  }
  EXPECT_EQ(chair.One({"layout"}), "4");
  GrabAll("member-split-then-whiteboard");
}

TEST_F(VideoLayoutEndToEnd, SplitScreenSharingGoesOnAndOffAndAPollingOfTwoRotatesInOneWindow) {
  // Split-screen sharing from the chairman's window menu: what it switched
  // before closes everywhere, the members watch the chairman's screen in the
  // screen view; off again, they are back at nine panes.
  EXPECT_EQ(chair.One({"click", "bob", "2"}), "clicked") << chair.Log();
  const auto bobShown = [](const std::string& s) { return s.find('G') != std::string::npos; };
  for (Client* c : {&chair, &carol}) EXPECT_TRUE(bobShown(c->First({"colours"}, bobShown, 30s))) << c->name;
  EXPECT_EQ(chair.One({"menu", "0", "分屏屏幕同步"}), "chosen") << chair.Log();
  for (Client* c : {&chair, &bob, &carol})
    EXPECT_EQ(c->First({"bound"}, [](const std::string& n) { return n == "0"; }), "0") << c->name;
  EXPECT_EQ(chair.AllUntil({"sharing"}, {"1", "alice", "0"}), (std::vector<std::string>{"1", "alice", "0"}));
  for (Client* c : {&bob, &carol}) {
    EXPECT_EQ(c->AllUntil({"sharing"}, {"0", "alice", "1"}), (std::vector<std::string>{"0", "alice", "1"}))
        << c->name << c->Log();
    EXPECT_EQ(c->First({"layout"}, [](const std::string&) { return true; }), "9");
    EXPECT_EQ(c->Ask({"layout"})[1], "1") << "the screen view";
  }
  GrabAll("split-sharing-on");
  EXPECT_EQ(chair.One({"menu", "0", "分屏屏幕同步"}), "chosen");
  EXPECT_EQ(chair.AllUntil({"sharing"}, {"0", "", "1"}), (std::vector<std::string>{"0", "", "1"}));
  for (Client* c : {&bob, &carol}) {
    EXPECT_EQ(c->AllUntil({"sharing"}, {"0", "", "1"}), (std::vector<std::string>{"0", "", "1"})) << c->name;
    const std::vector<std::string> nine = {"9", "0", "1", "1"};
    EXPECT_EQ(Layout(*c, nine), nine) << c->name;
  }
  GrabAll("split-sharing-off");

  // The chairman's polling of bob and carol, one at a time in one window,
  // a step a second: the window shows each in turn, at least twice over.
  EXPECT_EQ(chair.One({"poll", "bob", "carol"}), "polling") << chair.Log();
  const size_t window = kSmall;  // the video view's first window at one pane
  const auto shows = [&](char letter) {
    return [&, letter](const std::string& s) { return s.size() > window && s[window] == letter; };
  };
  const std::string start = chair.First({"colours"}, [&](const std::string& s) {
    return s.size() > window && (s[window] == 'G' || s[window] == 'B');
  });
  ASSERT_GT(start.size(), window) << chair.Log();
  const char first = start[window];
  const char second = first == 'G' ? 'B' : 'G';
  for (char want : {second, first, second}) {
    const std::string now = chair.First({"colours"}, shows(want), 10s);
    ASSERT_TRUE(now.size() > window && now[window] == want) << now << " waiting for " << want;
  }
  EXPECT_EQ(chair.One({"grab", Artifact("video-layout-polling-alice.png")}), "1");
  EXPECT_EQ(chair.One({"stop-poll"}), "stopped");
}

}  // namespace

int main(int argc, char** argv) { return MemberTestMain<Driver>(argc, argv, kMemberPart); }
