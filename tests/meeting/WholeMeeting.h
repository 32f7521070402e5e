// The fixture of the whole meeting of three through the real programs
// (MeetingHosts.h): alice (chairman) on host A, bob and carol, each with a
// Tandora of his or her own, on host B. Its steps live in files by area;
// WholeMeetingEndToEndTest.cpp holds them in the meeting's order.
// Every step grabs every member's screen under build/artifacts/whole-meeting
// (also when it fails) and names itself in a failure.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BarsOnA.h"
#include "ContentDrivers.h"
#include "MeetingScreens.h"
#include "kernel/CZqKernel_String.h"

namespace wholemeeting {

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;

// The cameras, each its own colour, on for a second and dark for the next.
inline const std::string kAliceCamera = "color=c=black:s=320x240:r=10,geq=r='255*lt(mod(T\\,2)\\,1)':g=0:b=0";
inline const std::string kBobCamera = "color=c=black:s=320x240:r=10,geq=r=0:g=0:b='255*lt(mod(T\\,2)\\,1)'";
inline const std::string kCarolCamera = "color=c=black:s=320x240:r=10,geq=r=0:g='255*lt(mod(T\\,2)\\,1)':b=0";

inline const Match kRed = [](int r, int g, int b) { return r > 180 && g < 60 && b < 60; };
inline const Match kBlue = [](int r, int g, int b) { return b > 180 && r < 60 && g < 60; };
inline const Match kGreen = [](int r, int g, int b) { return g > 180 && r < 60 && b < 60; };
inline const Match kDark = [](int r, int g, int b) { return r < 110 && g < 110 && b < 110; };

// The video panes: right of the left column (the own preview and the
// member list), above the chat.
constexpr Region kVideoArea{210, 100, 1919, 850};
constexpr int kPicture = 320 * 240;

// The whiteboard tab and the pen of its toolbar; where the stroke goes.
constexpr int kTabX = 600, kTabY = 54, kPenButtonX = 347, kToolbarY = 84;
constexpr Region kStrokeArea{280, 170, 640, 330};

// The notice's default colour, and the bottom of a screen.
inline const Match kNoticeBlue = [](int r, int g, int b) {
  return std::abs(r - 100) < 30 && std::abs(g - 183) < 30 && std::abs(b - 234) < 30;
};
constexpr Region kBottom{0, 900, 1919, 1079};
// "即时公告" in "数据功能": the Down keys from its first enabled entry.
constexpr int kNoticeDowns = 3;

class WholeMeetingEndToEnd : public BarsOnATest {
 protected:
  // A compositing manager on A, for the see-through canvas of the screen
  // annotation.
  std::vector<std::string> Tools() const override { return {"xcompmgr"}; }
  void Configure() override {
    // A tone in alice's microphone, for bob's speaker to carry.
    a.toneHz = 440;
    hosts.carolOnB = true;
    a.compositor = true;
  }

  // A member: the program, its host, its main window, the name of its
  // screenshots and its program folder.
  struct Member {
    std::string name;
    Child* client = nullptr;
    const Host* host = nullptr;
    std::optional<testx11::Window> window;
    std::filesystem::path home;
  };
  std::vector<Member*> Everyone() { return {&who.alice, &who.bob, &who.carol}; }

  std::string History(const Member& m) {
    return CZqKernel_String::Ansi2UTF8(testsupport::readFile(m.home / "chatMessage.xml"));
  }
  bool HasLineAt(const Member& m, const std::string& sender, const std::string& text) {
    const std::string history = History(m);
    for (size_t at = history.find(text); at != std::string::npos; at = history.find(text, at + 1)) {
      const size_t entry = history.rfind("TXT", at);
      if (sender.empty() || (entry != std::string::npos && history.find(sender + " ", entry) < at))
        return true;
    }
    return false;
  }
  bool HeardAt(const Member& m, const std::string& sender, const std::string& text,
               std::chrono::milliseconds timeout = 20s) {
    return waitUntil([&] { return HasLineAt(m, sender, text); }, timeout, 100ms);
  }
  // `from` says `text` until every other member has it whole.
  bool SayUntilAllHeard(Member& from, const std::string& text, std::chrono::milliseconds timeout = 60s) {
    return waitUntil(
        [&] {
          EXPECT_TRUE(Activate(from)) << from.name << "'s window does not come up";
          Say(*from.host, *from.window, text);
          for (Member* m : Everyone())
            if (m != &from && !HeardAt(*m, from.name, text, 3s)) return false;
          return true;
        },
        timeout, 1ms);
  }

  // The member's window raised (bob and carol share B's screen) and its
  // screen grabbed as <step>-<member>.png.
  std::string Shot(Member& m, const std::string& step) {
    Activate(m);
    return Grab(*m.host, step + "-" + m.name + ".png");
  }
  // The member's main window active on its screen (bob's and carol's
  // share B's), tried until the window manager says so.
  bool Activate(Member& m) {
    if (!m.window) return false;
    const unsigned long id = std::stoul(m.window->id, nullptr, 0);
    return waitUntil(
        [&] {
          m.host->X("xdotool windowactivate --sync " + m.window->id);
          const std::string active = m.host->X("xdotool getactivewindow");
          return !active.empty() && std::stoul(active, nullptr, 0) == id;
        },
        5s, 200ms);
  }
  // Each step names itself in what fails within it and leaves every
  // member's screen, passed or failed.
  // TANDORA_WHOLE_STEPS, a list of step names ("cobrowse,document"),
  // runs only those and "enter", for working on a step: the meeting in CI
  // runs them all.
  void Step(const std::string& name, const std::function<void()>& body) {
    if (!Wanted(name)) {
      std::printf("step %s left out (TANDORA_WHOLE_STEPS)\n", name.c_str());
      return;
    }
    SCOPED_TRACE("step " + name);
    std::printf("step %s\n", name.c_str());
    body();
    for (Member* m : Everyone())
      if (m->client && m->client->Running()) Shot(*m, name);
  }

  // Grabs the member's screen until a video pane has changed twice between
  // `colour` (a block of at least a quarter of a picture) and dark: the
  // camera blinks, so pictures flow.
  bool Flows(Member& m, const std::string& file, const Match& colour,
             std::chrono::milliseconds timeout = 40s) {
    std::optional<bool> shown;
    int changes = 0;
    waitUntil(
        [&] {
          const Box now = BoxOf(Shot(m, file), colour, kVideoArea);
          std::optional<bool> state;
          if (now.pixels >= kPicture / 4)
            state = true;
          else if (now.pixels < kPicture / 20)
            state = false;
          if (state && shown && *state != *shown) ++changes;
          if (state) shown = state;
          return changes >= 2;
        },
        timeout, 100ms);
    return changes >= 2;
  }

  // The chairman clicks a column of a row of her member list (rows from
  // the top, the newest member first; columns 1 microphone, 2 camera,
  // 3 documents).
  void ClickMember(int row, int column) {
    Activate(who.alice);
    Click(a, 128 + (column - 1) * 18, 391 + row * 20);
  }

  void StartMember(Member& m) {
    const bool started = &m == &who.alice ? hosts.StartAlice(TANDORA_PATH, kAliceCamera, clientEnv)
                         : &m == &who.bob ? hosts.StartBob(TANDORA_PATH, kBobCamera, clientEnv)
                                          : hosts.StartCarolClient(TANDORA_PATH, kCarolCamera, clientEnv);
    ASSERT_TRUE(started) << m.name;
    m.window = hosts.MainWindowOf(*m.client, *m.host);
    ASSERT_TRUE(m.window) << m.name << " has no main window:\n"
                          << testsupport::readFile(m.home / "stdout.txt");
  }

  void OpenWhiteboard(Member& m) {
    Activate(m);
    Click(*m.host, kTabX, kTabY);
  }
  // A drag along the points with the left button, each move an event of
  // its own.
  void Drag(const Host& host, const std::vector<std::pair<int, int>>& points) {
    auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    std::string command =
        "xdotool mousemove " + at(points.front().first, points.front().second) + " sleep 0.05 mousedown 1";
    for (size_t i = 1; i < points.size(); ++i)
      command += " sleep 0.01 mousemove " + at(points[i].first, points[i].second);
    host.X(command + " sleep 0.05 mouseup 1");
  }
  // Grabs the member's screen until `region` holds about as much of `kind`
  // as alice's board shows there.
  bool ShowsBoard(Member& m, const std::string& file, const Box& want) {
    Box seen;
    const bool ok = waitUntil(
        [&] {
          seen = BoxOf(Shot(m, file), kDark, kStrokeArea);
          return seen.pixels > 0 && std::abs(seen.left - want.left) <= 1 &&
                 std::abs(seen.top - want.top) <= 1 &&
                 std::abs(seen.pixels - want.pixels) <= std::max(8, want.pixels / 20);
        },
        30s, 300ms);
    if (!ok) ADD_FAILURE() << m.name << "'s board: " << seen.Text() << ", alice's " << want.Text();
    return ok;
  }

  static bool Wanted(const std::string& name) {
    const char* steps = std::getenv("TANDORA_WHOLE_STEPS");
    if (!steps || !*steps || name == "enter") return true;
    const std::string list = "," + std::string(steps) + ",";
    return list.find("," + name + ",") != std::string::npos;
  }

  // The steps in the order of the meeting, each in the file of its area
  // (WholeMeetingSteps.cpp: entering, the cameras, chat, the screen, the
  // board, the notice, leaving and coming back, the server's restart).
  void Enter();
  void CamerasAndMicrophones();
  void Chat();
  void ScreenShare();
  void Whiteboard();
  // The data functions (WholeMeetingData.cpp): a vote and a sign-in, files,
  // the video banner.
  void VoteSignIn();
  void Files();
  void Banner();
  void Notice();

  // The media (WholeMeetingMedia.cpp): the movie, speech to text with its
  // subtitle and text to speech, alice's local recording. Before anyone
  // enters, bob and carol are set to be asked about a movie in a box;
  // alice's room tone (a sine into her microphone) off for the movie and
  // the speech, on again for the recording.
  void AskMoviesInABox();
  void AlicesTone(bool on);
  void Movie();
  void Speech();
  void LocalRecording();

  void BobEntersAgain();
  void ServerRestart();

  // alice's board as the whiteboard step left it (and carol's eraser
  // after it), for bob's return.
  Box board;

  // The content (WholeMeetingContent.cpp): alice annotates her shared
  // screen, then stops sharing; she shares a docx and a PDF page by page;
  // carol, given the documents, erases alice's stroke.
  void Annotation();
  void StopScreenShare();
  void Document();
  void CarolErases();
  // alice's documents switched on in her member list, once.
  void DocumentsOn();
  // Grabs the member's screen until the page's title block shows in
  // `colour`.
  bool ShowsPage(Member& m, const std::string& file, const Match& colour,
                 std::chrono::milliseconds timeout = 60s);
  // alice's screen shared (the screen-share step) until StopScreenShare;
  // alice holds the documents; the title colour of the page her document
  // shows last, for bob's return.
  bool sharing = false;
  bool documentsOn = false;
  std::optional<Match> page;

  // Co-browsing (WholeMeetingCobrowse.cpp): alice's pages followed by bob
  // and carol.
  void Cobrowse();

  // More of every client's environment: a server gone is found after
  // 5 s of silence instead of 30; LibreOffice's first start beside three
  // meeting programs may take longer than its 60 s.
  std::map<std::string, std::string> clientEnv = {{"WIRELAY_SILENCE_MS", "5000"},
                                                  {"TANDORA_OFFICE_TIMEOUT_MS", "240000"}};
  // The three, filled in once the hosts run.
  struct {
    Member alice, bob, carol;
  } who;
};

}  // namespace wholemeeting
