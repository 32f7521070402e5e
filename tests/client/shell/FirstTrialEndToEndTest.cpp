// A first meeting as a new user meets it, with two and three running
// clients under Xvfb against a real DIZ in this test's network namespace
// (each the program's start-up with its six-argument login in a child
// process of this binary, ChildClient.h; lavfi cameras of one colour each:
// alice red, bob lime, carol blue). The chairman closes the small remote
// panes and switches every camera for the room: in 1, 4, 9 and 16 panes the
// central view shows them, each pane captioned with its member or marked
// empty, read back from the window's screenshot. Every enabled item of the
// main menu opens a window, asks or changes a state. A member without a
// camera who switches his own video on is told so once, his cell stays
// off, and the other list never shows it on. Pictures under
// build/artifacts/first-trial.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "ChildClient.h"
#include "FrameFixture.h"
#include "MeetingChildCommands.h"
#include "capture/CaptureDevices.h"
#include "client/controls/CQuickList.h"
#include "client/core/MemberListRules.h"
#include "client/protocol/VideoLayout.h"
#include "client/shell/CUserListView.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/CVideoConferenceVideoView.h"
#include "client/shell/CVideoDlg.h"
#include "client/shell/ProgramMedia.h"
#include "common/util/CIniFile.h"
#include "render/VideoWidget.h"
#include "support/BuildPath.h"

using namespace std::chrono_literals;
using testsupport::JoinFields;

namespace {

constexpr const char* kMemberPart = "--first-trial-client";
namespace cmd = videolayout::cmd;
using Frame = CVideoConferenceMainFrame;

std::filesystem::path ArtifactDir() {
  return std::filesystem::path(ARTIFACT_DIR).parent_path() / "first-trial";
}

// A colour as one letter: R, G or B where one clearly dominates, . for
// black, ? for anything else.
char LetterOf(const QColor& c) {
  const int r = c.red(), g = c.green(), b = c.blue();
  if (r < 40 && g < 40 && b < 40) return '.';
  if (r > 160 && g < 90 && b < 90) return 'R';
  if (g > 160 && r < 90 && b < 90) return 'G';
  if (b > 160 && r < 90 && g < 90) return 'B';
  return '?';
}

// ---------------------------------------------------------------------------
// The child: one client, its commands read from standard input.

class Driver {
 public:
  Driver(CVideoConferenceApp& app, ui::ScriptedPrompter& prompter) : m_app(app), m_prompter(prompter) {}

 private:
  std::vector<std::string> run(const std::vector<std::string>& f) {
    const std::string& c = f[0];
    Frame* frame = m_app.MainFrame();
    if (c == "ready") return {frame && frame->isVisible() && m_app.Steps().Completed() ? "1" : "0"};
    if (!frame) return {"no window"};
    if (auto meeting = MeetingWindowCommand(*frame, f)) return *meeting;
    const MeetingState& state = frame->Core().State();
    if (c == "small") return {state.SmallVideoOpen() ? "1" : "0"};
    if (c == "panes") return {std::to_string(frame->VideoView()->PaneCount())};
    // A member's state byte in this client's list.
    if (c == "byte" && f.size() == 3) {
      const auto m = state.FindMember(f[1]);
      return {m ? std::to_string(m->state[std::stoul(f[2])]) : "absent"};
    }
    // The boxes shown so far, their texts.
    if (c == "boxes") {
      std::vector<std::string> texts;
      for (const auto& b : m_prompter.ShownBoxes()) texts.push_back(b.text);
      return texts.empty() ? std::vector<std::string>{""} : texts;
    }
    // Per pane of the video view: its window's user and caption.
    if (c == "captions") {
      std::vector<std::string> out;
      CVideoDlg* dialog = frame->VideoView()->Dialog();
      for (int slot = 0; slot < frame->VideoView()->PaneCount(); ++slot)
        out.push_back(dialog->Caption(slot).toStdString());
      return out;
    }
    // Per pane: whom it shows and whether its window has painted a picture.
    if (c == "shown") {
      std::vector<std::string> out;
      for (int slot = 0; slot < frame->VideoView()->PaneCount(); ++slot) {
        const int index = slot + 3;
        auto* w = dynamic_cast<render::VideoWidget*>(frame->VideoWindow(index));
        const bool painted = w && w->isVisible() && w->PaintedFrames() > 0;
        out.push_back(frame->VideoWindowUser(index) + (painted ? "+" : "-"));
      }
      return out;
    }
    // Whether a window shows `name` with a picture painted.
    if (c == "painted" && f.size() == 2) {
      for (int i = 0; i < frame->VideoWindowCount(); ++i) {
        auto* w = dynamic_cast<render::VideoWidget*>(frame->VideoWindow(i));
        if (frame->VideoWindowUser(i) == f[1] && w && w->PaintedFrames() > 0) return {"1"};
      }
      return {"0"};
    }
    // The window saved as PNG `path`, then per pane the centre of its
    // picture in the window's coordinates.
    if (c == "grab" && f.size() == 2) {
      QApplication::processEvents();
      if (!frame->grab().toImage().save(QString::fromStdString(f[1]))) return {"unsaved"};
      std::vector<std::string> out{"1"};
      for (int slot = 0; slot < frame->VideoView()->PaneCount(); ++slot) {
        QWidget* w = frame->VideoWindow(slot + 3);
        const QPoint centre = w->mapTo(frame, w->rect().center());
        out.push_back(std::to_string(centre.x()) + "," + std::to_string(centre.y()));
      }
      return out;
    }
    // The split toolbar's pressed buttons and the menu's ticked splits.
    if (c == "marks") {
      std::string buttons, items;
      for (const auto& b : CVideoConferenceVideoView::kButtons)
        if (auto* button = frame->VideoView()->ToolBar()->findChild<QToolButton*>(QString::number(b.command)))
          if (button->isChecked()) buttons += std::string(buttons.empty() ? "" : " ") + b.caption;
      frame->RefreshCommandStates();
      for (const videolayout::SplitCommand& s : videolayout::Splits())
        if (QAction* a = frame->CommandAction(s.command); a && a->isChecked())
          items += std::string(items.empty() ? "" : " ") + a->text().toStdString();
      return {buttons, items};
    }
    // The enabled items of the main menu (its submenus too), by id.
    if (c == "enabled") {
      frame->RefreshCommandStates();
      std::vector<std::string> ids;
      for (QAction* a : frame->menuBar()->findChildren<QAction*>()) {
        bool number = false;
        a->objectName().toInt(&number);
        if (number && a->isEnabled() && !a->menu()) ids.push_back(a->objectName().toStdString());
      }
      std::sort(ids.begin(), ids.end());
      return ids;
    }
    // Item `id` chosen from the menu; what it did: "window <name>" for a
    // new window shown, "box <text>" for a box, "state" for a change of
    // the facts the menu reads, the layout or the panes, else "nothing".
    if (c == "try" && f.size() == 2) return {tryItem(*frame, f[1])};
    if (c == "quit") {
      QTimer::singleShot(0, qApp, [frame] { frame->OnForcedClose(); });
      return {"bye"};
    }
    return {"unknown"};
  }

  static std::string snapshot(Frame& frame) {
    const CommandFacts f = frame.Facts();
    std::string s = std::to_string(f.conferenceMode) + std::to_string(f.autoVideoSync) +
                    std::to_string(f.meetingLocked) + std::to_string(f.maySpeak) +
                    std::to_string(f.dualMonitor) + std::to_string(f.autoRun) +
                    std::to_string(f.ptzToolbarShown) + std::to_string(f.voiceActivation) +
                    std::to_string(f.videoPanes) + std::to_string(f.chairman);
    s += std::to_string(frame.findChild<QTabWidget*>()->currentIndex());
    for (QDockWidget* d : frame.findChildren<QDockWidget*>()) s += d->isVisible() ? "1" : "0";
    s += frame.isFullScreen() ? "F" : "-";
    s += frame.isVisible() ? "V" : "-";
    const MeetingState& state = frame.Core().State();
    s += state.SmallVideoOpen() ? "S" : "-";
    s += state.TextPaneOpen() ? "T" : "-";
    return s;
  }

  std::string tryItem(Frame& frame, const std::string& id) {
    QAction* action = nullptr;
    for (QAction* a : frame.menuBar()->findChildren<QAction*>())
      if (a->objectName().toStdString() == id) action = a;
    if (!action || !action->isEnabled()) return "disabled";
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    const size_t boxes = m_prompter.ShownBoxes().size();
    const std::string state = snapshot(frame);
    action->trigger();
    std::string seen = "nothing";
    Pump(
        [&] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.count(w) && w != &frame && !qobject_cast<QMenu*>(w)) {
              seen = "window " + (w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                                            : w->objectName().toStdString());
              return true;
            }
          const auto shown = m_prompter.ShownBoxes();
          if (shown.size() > boxes) {
            seen = "box " + shown.back().text;
            return true;
          }
          if (snapshot(frame) != state) {
            seen = "state";
            return true;
          }
          return false;
        },
        2000ms);
    // Back as it was for the next item: its windows closed, the window
    // shown and out of full screen.
    // Closing one window can delete others of the list (its own top-level
    // children): each is closed only while it is still there.
    std::vector<QPointer<QWidget>> opened;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !before.count(w) && w != &frame) opened.emplace_back(w);
    for (const QPointer<QWidget>& w : opened)
      if (w) w->close();
    frame.ExitFullScreenLayout();
    if (!frame.isVisible()) frame.show();
    QApplication::processEvents();
    return seen;
  }

  CVideoConferenceApp& m_app;
  ui::ScriptedPrompter& m_prompter;
  LineCommands m_commands{[this](const std::vector<std::string>& f) { return run(f); }};
};

// ---------------------------------------------------------------------------
// The test.

struct Client : ChildClient {
  char letter = '.';
};

class FirstTrialEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartRoomServer(
        server.path(), diz, {{"alice", "a1", 1, 1}, {"bob", "b1", 0, 1}, {"carol", "c1", 0, 1}}));
    if (IsSkipped()) return;
    std::filesystem::create_directories(ArtifactDir());
  }
  void TearDown() override {
    for (Client* c : started)
      if (c->process.Running()) {
        c->One({"quit"});
        c->process.WaitExit(20s);
      }
  }

  // The client's folder, its camera the lavfi `colour` (none: no camera
  // at all), then the program.
  void Start(Client& c, const std::string& name, const std::string& password, bool chairman,
             const std::string& colour, char letter) {
    c.name = name;
    c.letter = letter;
    c.home = clients.path() / name;
    std::filesystem::create_directories(c.home);
    const CIniFile ini((c.home / "Client.ini").string());
    ini.WriteString("Client", "isMultiExe", "1", true);
    if (!colour.empty()) {
      const std::string camera = "color=c=" + colour + ":s=320x240:r=15";
      ::setenv(capture::kTestCameraVariable, camera.c_str(), 1);
      ini.WriteInt("Client", "videodeviceID", static_cast<int>(capture::ListDevices().size()));
    } else {
      ini.WriteInt("Client", "videodeviceID", 97);  // a device that is not there
    }
    // What the program writes beside the desktop (its autostart entry)
    // stays in its folder.
    ::setenv("XDG_CONFIG_HOME", (c.home / "config").c_str(), 1);
    ASSERT_TRUE(c.process.Start(
        {kMemberPart, c.home.string(), "127.0.0.1", name, password, chairman ? "1" : "0", "1"},
        c.home / "stderr.txt"));
    ::unsetenv(capture::kTestCameraVariable);
    ::unsetenv("XDG_CONFIG_HOME");
    started.push_back(&c);
    ASSERT_EQ(c.First(
                  {"ready"}, [](const std::string& r) { return r == "1"; }, 60s),
              "1")
        << c.Log();
  }
  void WaitMembers(size_t n) {
    for (Client* c : started)
      EXPECT_EQ(c->First({"members"}, [n](const std::string& m) { return m == std::to_string(n); }),
                std::to_string(n))
          << c->name << c->Log();
  }

  // The meeting of `clients` (the chairman first) with every camera
  // switched for the room into the central view, then each split.
  void SplitsShowTheCameras(const std::vector<Client*>& in) {
    WaitMembers(in.size());
    for (Client* c : in) ASSERT_EQ(c->One({"camera"}), "1") << c->Log();
    Client& chair = *in.front();
    EXPECT_EQ(chair.One({"command", "32918"}), "ran");  // the chairman's control mode
    for (Client* c : in) EXPECT_EQ(c->First({"mode"}, [](const std::string& m) { return m == "1"; }), "1");
    // The right-hand panes closed for the room: the switched videos go to
    // the central view.
    EXPECT_EQ(chair.One({"command", std::to_string(cmd::kCloseVideoWindow)}), "ran");
    for (Client* c : in)
      EXPECT_EQ(c->First({"small"}, [](const std::string& s) { return s == "0"; }), "0") << c->name;
    // One after the other, as a user sees each video come: the next free
    // window is the one no video has reached yet.
    for (Client* c : in) {
      EXPECT_EQ(chair.One({"click", c->name, "2"}), "clicked") << c->name;
      const auto bound = chair.Until(
          {"shown"},
          [&](const std::vector<std::string>& s) {
            return std::any_of(s.begin(), s.end(), [&](const std::string& p) { return p == c->name + "+"; });
          },
          20s);
      EXPECT_NE(JoinFields(bound).find(c->name + "+"), std::string::npos) << JoinFields(bound) << chair.Log();
    }

    const std::string cams = std::to_string(in.size()) + "-cameras";
    for (int panes : {4, 1, 9, 16}) {
      const videolayout::SplitCommand* split = videolayout::SplitByPanes(panes);
      ASSERT_TRUE(split);
      EXPECT_EQ(chair.One({"command", std::to_string(split->command)}), "ran");
      const size_t shownPanes = std::min<size_t>(static_cast<size_t>(panes), in.size());
      for (Client* c : in) {
        EXPECT_EQ(c->First({"panes"}, [panes](const std::string& p) { return p == std::to_string(panes); }),
                  std::to_string(panes))
            << c->name;
        // Every camera in a pane of its own, painted.
        const auto shown = c->Until(
            {"shown"},
            [&](const std::vector<std::string>& s) {
              size_t painted = 0;
              for (const std::string& p : s) painted += p.size() > 1 && p.back() == '+' ? 1 : 0;
              return s.size() == static_cast<size_t>(panes) && painted == shownPanes;
            },
            30s);
        ASSERT_EQ(shown.size(), static_cast<size_t>(panes)) << c->name << JoinFields(shown) << c->Log();
        // The screenshot read back: each pane's picture is its member's
        // colour, or black for an empty pane; each caption names it.
        const std::string png =
            (ArtifactDir() / ("split-" + std::to_string(panes) + "-" + cams + "-" + c->name + ".png"))
                .string();
        const auto grab = c->Ask({"grab", png});
        ASSERT_EQ(grab.size(), static_cast<size_t>(panes) + 1) << JoinFields(grab);
        ASSERT_EQ(grab[0], "1");
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(png))) << png;
        const auto captions = c->Ask({"captions"});
        ASSERT_EQ(captions.size(), static_cast<size_t>(panes));
        std::string want, got;
        for (int slot = 0; slot < panes; ++slot) {
          const std::string& entry = shown[static_cast<size_t>(slot)];
          const std::string user = entry.substr(0, entry.size() - 1);
          char letter = '.';
          for (Client* o : in)
            if (o->name == user) letter = o->letter;
          want += letter;
          const std::string& xy = grab[static_cast<size_t>(slot) + 1];
          const int x = std::stoi(xy.substr(0, xy.find(','))), y = std::stoi(xy.substr(xy.find(',') + 1));
          got += LetterOf(image.pixelColor(x, y));
          EXPECT_EQ(captions[static_cast<size_t>(slot)],
                    std::to_string(slot + 1) + "  " + (user.empty() ? CVideoDlg::kEmptyPane : user))
              << c->name << " pane " << slot;
        }
        EXPECT_EQ(got, want) << c->name << " at " << panes << " panes";
        EXPECT_EQ(
            static_cast<size_t>(std::count_if(want.begin(), want.end(), [](char l) { return l != '.'; })),
            shownPanes)
            << want;
        // The toolbar and the menu mark the split the tab names.
        const auto marks = c->Ask({"marks"});
        ASSERT_EQ(marks.size(), 2u);
        EXPECT_EQ(marks[0], std::to_string(panes)) << c->name;
        EXPECT_EQ(marks[1], std::string(split->title).substr(0, std::string(split->title).find(' ')))
            << c->name;
      }
    }
  }

  testsupport::TempDir server, clients;
  testclient::ServerProcess diz;
  Client alice, bob, carol;
  std::vector<Client*> started;
};

TEST_F(FirstTrialEndToEnd, TwoProgramsShowBothCamerasInEverySplit) {
  ASSERT_NO_FATAL_FAILURE(Start(alice, "alice", "a1", true, "red", 'R'));
  ASSERT_NO_FATAL_FAILURE(Start(bob, "bob", "b1", false, "lime", 'G'));
  SplitsShowTheCameras({&alice, &bob});
}

TEST_F(FirstTrialEndToEnd, ThreeProgramsShowTheThreeCamerasInEverySplit) {
  ASSERT_NO_FATAL_FAILURE(Start(alice, "alice", "a1", true, "red", 'R'));
  ASSERT_NO_FATAL_FAILURE(Start(bob, "bob", "b1", false, "lime", 'G'));
  ASSERT_NO_FATAL_FAILURE(Start(carol, "carol", "c1", false, "blue", 'B'));
  SplitsShowTheCameras({&alice, &bob, &carol});
}

// Every enabled item of the main menu, for the chairman and for a member,
// does what it names: a window, a box or a change of state. The items that
// end the program are not chosen.
TEST_F(FirstTrialEndToEnd, EveryEnabledMenuItemOpensAWindowAsksOrChangesAState) {
  ASSERT_NO_FATAL_FAILURE(Start(alice, "alice", "a1", true, "red", 'R'));
  ASSERT_NO_FATAL_FAILURE(Start(bob, "bob", "b1", false, "lime", 'G'));
  WaitMembers(2);
  const std::set<std::string> ending = {"32943"};  // the online upgrade closes the program
  // What each item does: the window it opens (its name), a box, or a
  // change of state (splits, panes, tabs, ticks). An item not listed here
  // must still do something.
  const std::map<std::string, std::string> expected = {
      {"32808", "state"},      {"32811", "state"},      {"32812", "state"},
      {"32814", "state"},      {"32816", "state"},      {"32819", "state"},
      {"32820", "state"},      {"32895", "box"},        {"32897", "window 204"},
      {"32899", "state"},      {"32901", "state"},      {"32913", "window audioSettings"},
      {"32918", "box"},        {"32919", "box"},        {"32921", "box"},
      {"32928", "state"},      {"32939", "window 207"}, {"32957", "state"},
      {"32959", "window 149"}, {"32963", "window 149"}, {"32964", "window 149"},
      {"32965", "window 149"}, {"32967", "state"},      {"32969", "window 149"},
      {"32990", "state"},      {"33001", "window 243"}, {"33006", "box"},
      {"33015", "box"},        {"33023", "window 275"}, {"33025", "window 276"},
      {"33029", "state"},      {"33031", "window 149"}, {"33039", "state"},
      {"33041", "window 149"}, {"33043", "state"},      {"33045", "window 149"},
      {"33048", "window 282"}, {"33057", "box"},        {"33092", "state"},
      {"33096", "box"},        {"33102", "state"},      {"33106", "window 315"},
      {"33112", "window 320"}, {"33114", "window 234"}, {"33127", "window 333"},
      {"33148", "state"},      {"33193", "window 149"}, {"40001", "window 229"},
      {"40002", "window 200"}};
  for (Client* c : {&alice, &bob}) {
    const auto enabled = c->Ask({"enabled"});
    ASSERT_FALSE(enabled.empty()) << c->Log();
    std::string table, wrong;
    for (const std::string& id : enabled) {
      if (ending.count(id)) continue;
      const std::string seen = c->One({"try", id});
      table += id + " " + seen + "\n";
      const auto row = expected.find(id);
      const bool ok =
          row == expected.end() ? seen != "nothing" && seen != "disabled" : seen.rfind(row->second, 0) == 0;
      if (!ok) wrong += id + " ";
    }
    EXPECT_EQ(wrong, "") << c->name << ":\n" << table;
    // Nothing records: both recordings can start.
    for (const char* id : {"32996", "32838"})
      EXPECT_EQ(std::count(enabled.begin(), enabled.end(), id), 1) << c->name << " " << id;
  }
}

// A member whose camera does not open switches his own video on: he is told
// once, his cell stays off and the other list never shows it on.
TEST_F(FirstTrialEndToEnd, AnOwnCameraThatDoesNotOpenIsSaidOnceAndStaysOffEverywhere) {
  ASSERT_NO_FATAL_FAILURE(Start(alice, "alice", "a1", true, "red", 'R'));
  ASSERT_NO_FATAL_FAILURE(Start(bob, "bob", "b1", false, "", '.'));
  WaitMembers(2);
  EXPECT_EQ(bob.One({"mode"}), "0");  // free mode: his own switch is his
  EXPECT_EQ(bob.One({"click", "bob", "2"}), "clicked") << bob.Log();
  EXPECT_EQ(bob.First({"boxes"}, [](const std::string& t) { return !t.empty(); }), Frame::kNoCamera)
      << bob.Log();
  EXPECT_EQ(bob.Ask({"boxes"}).size(), 1u);
  EXPECT_EQ(bob.One({"byte", "bob", "2"}), "0");
  EXPECT_EQ(bob.One({"camera"}), "0");
  // The chairman's own click reaches bob's list through the server: had
  // bob's switch been told, it would be there by now.
  EXPECT_EQ(alice.One({"click", "alice", "2"}), "clicked");
  EXPECT_EQ(bob.First({"byte", "alice", "2"}, [](const std::string& b) { return b == "1"; }), "1");
  EXPECT_EQ(alice.One({"byte", "bob", "2"}), "0");
}

// A member's own camera and microphone: in chairman-control mode his
// switch is refused with its reason and no list shows it; in free mode it
// reaches the room, so the chairman's list shows it and she receives his
// video, as his own list does.
TEST_F(FirstTrialEndToEnd, AMembersOwnSwitchIsRefusedWithItsReasonOrShownInEveryList) {
  ASSERT_NO_FATAL_FAILURE(Start(alice, "alice", "a1", true, "red", 'R'));
  ASSERT_NO_FATAL_FAILURE(Start(bob, "bob", "b1", false, "lime", 'G'));
  WaitMembers(2);
  EXPECT_EQ(alice.One({"command", "32918"}), "ran");
  EXPECT_EQ(bob.First({"mode"}, [](const std::string& m) { return m == "1"; }), "1");
  EXPECT_EQ(bob.One({"click", "bob", "2"}), "clicked");
  EXPECT_EQ(bob.First({"boxes"}, [](const std::string& t) { return !t.empty(); }),
            memberlist::kChairmanControlText);
  EXPECT_EQ(bob.One({"byte", "bob", "2"}), "0");
  EXPECT_EQ(alice.One({"byte", "bob", "2"}), "0");

  EXPECT_EQ(alice.One({"command", "32919"}), "ran");  // free mode again
  EXPECT_EQ(bob.First({"mode"}, [](const std::string& m) { return m == "0"; }), "0");
  EXPECT_EQ(bob.One({"click", "bob", "2"}), "clicked");
  for (Client* c : {&bob, &alice})
    EXPECT_EQ(c->First({"byte", "bob", "2"}, [](const std::string& b) { return b == "1"; }), "1") << c->name;
  EXPECT_EQ(alice.First(
                {"painted", "bob"}, [](const std::string& p) { return p == "1"; }, 30s),
            "1")
      << alice.Log();
  if (bob.One({"byte", "bob", "6"}) == "1") {  // a microphone that works
    EXPECT_EQ(bob.One({"click", "bob", "1"}), "clicked");
    for (Client* c : {&bob, &alice})
      EXPECT_EQ(c->First({"byte", "bob", "1"}, [](const std::string& b) { return b == "1"; }), "1")
          << c->name;
  }
  // Off again, off everywhere.
  EXPECT_EQ(bob.One({"click", "bob", "2"}), "clicked");
  for (Client* c : {&bob, &alice})
    EXPECT_EQ(c->First({"byte", "bob", "2"}, [](const std::string& b) { return b == "0"; }), "0") << c->name;
}

}  // namespace

int main(int argc, char** argv) { return MemberTestMain<Driver>(argc, argv, kMemberPart); }
