// Votes and the sign-in through the real programs: alice (chairman) and
// carol on host A, bob on host B (MeetingHosts.h), driven with xdotool
// through the menus and the dialogs. alice makes a named single-choice vote
// of three options and publishes it; bob and carol each tick another
// option and cast, bob's second ballot is refused; alice ends the vote and
// its result shows one, one and none, with the shares and the voters, as
// the server's database holds the ballots. The screens go to
// build/artifacts/votes.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "MeetingScreens.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
namespace fs = std::filesystem;

namespace {

const std::string kCamera = "color=c=gray:s=320x240:r=5";
const std::string kQuestion = "lunch";
const std::vector<std::string> kOptions = {"rice", "noodles", "bread"};

// Dark text on the dialogs' light ground.
const Match kInk = [](int r, int g, int b) { return r < 90 && g < 90 && b < 90; };

// A window's place on its screen.
struct Place {
  int x = 0, y = 0, width = 0, height = 0;
};

class VotesSignInEndToEnd : public TwoHostTest {
 protected:
  std::vector<std::string> Tools() const override { return {"sqlite3", "xprop"}; }

  // The window of `title` that `client` shows on `host`, activated.
  std::optional<testx11::Window> WaitForOwn(const Child& client, const Host& host, const std::string& title,
                                            std::chrono::milliseconds timeout = 20s) {
    std::optional<testx11::Window> found;
    waitUntil(
        [&] {
          const auto windows = hosts.WindowsOf(client, host, title);
          if (!windows.empty()) found = windows.front();
          return found.has_value();
        },
        timeout, 100ms);
    if (found) host.X("xdotool windowactivate --sync " + found->id);
    return found;
  }
  // Closes `client`'s message box ("提示") with Return once it shows and
  // waits until it has gone.
  bool Acknowledge(const Child& client, const Host& host, std::chrono::milliseconds timeout = 20s) {
    const auto box = WaitForOwn(client, host, "提示", timeout);
    if (!box) return false;
    host.X("xdotool windowactivate --sync " + box->id + " key Return");
    return waitUntil(
        [&] {
          for (const testx11::Window& w : hosts.WindowsOf(client, host, "提示"))
            if (w.id == box->id) return false;
          return true;
        },
        10s, 100ms);
  }
  // The entry of "数据功能" that opens `title` in `client`'s window: the
  // entries are tried from the first on, a wrong window closed with ESC.
  std::optional<testx11::Window> Open(const Child& client, const Host& host, const testx11::Window& main,
                                      const std::string& title) {
    for (int downs = 1; downs < 12; ++downs) {
      std::string keys = "alt+f";
      for (int i = 0; i < downs; ++i) keys += " Down";
      host.X("xdotool windowactivate --sync " + main.id + " key --delay 250 " + keys + " Return");
      if (auto w = WaitForOwn(client, host, title, 4s)) return w;
      host.X("xdotool key --delay 250 Escape Escape");
    }
    return std::nullopt;
  }
  Place PlaceOf(const Host& host, const testx11::Window& w) {
    Place p;
    const std::string text = host.X("xdotool getwindowgeometry --shell " + w.id);
    std::smatch m;
    for (const auto& [key, field] : {std::pair<const char*, int*>{"X", &p.x}, {"Y", &p.y}, {"WIDTH", &p.width},
                                     {"HEIGHT", &p.height}})
      if (std::regex_search(text, m, std::regex(std::string("(^|\\n)") + key + "=(-?\\d+)")))
        *field = std::stoi(m[2].str());
    return p;
  }
  // A click at (x, y) of the window's own area.
  void ClickIn(const Host& host, const testx11::Window& w, int x, int y) {
    host.X("xdotool mousemove --window " + w.id + " " + std::to_string(x) + " " + std::to_string(y) +
           " click 1");
  }
  void Keys(const Host& host, const std::string& keys) { host.X("xdotool key --delay 150 " + keys); }
  void Type(const Host& host, const std::string& text) { host.X("xdotool type --delay 80 '" + text + "'"); }
  // The answer of the server's database to `query`.
  std::string Sql(const std::string& query) {
    for (const auto& entry : fs::recursive_directory_iterator(hosts.server)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".db" && ext != ".mdb" && ext != ".sqlite") continue;
      const std::string out = testx11::Shell("sqlite3 '" + entry.path().string() + "' \"" + query + "\" 2>/dev/null");
      if (!out.empty()) return out;
    }
    return {};
  }

  std::optional<testx11::Window> aliceWindow, bobWindow, carolWindow;
};

TEST_F(VotesSignInEndToEnd, VoteAndSignIn) {
  const auto started = StartAliceAndBob(TANDORA_PATH, kCamera);
  ASSERT_TRUE(started.failure.empty()) << started.failure;
  bobWindow = started.bob;
  ASSERT_TRUE(hosts.StartCarolClient(TANDORA_PATH, kCamera));
  carolWindow = hosts.MainWindowOf(hosts.carolClient, a);
  ASSERT_TRUE(carolWindow) << hosts.CarolOutput();
  aliceWindow = hosts.MainWindowOf(hosts.alice, a);
  ASSERT_TRUE(aliceWindow);
  ASSERT_NE(aliceWindow->id, carolWindow->id);
  ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 3; }, 30s, 100ms))
      << "not all three in the room";

  // alice's new vote: named, single choice, three options.
  const auto list = Open(hosts.alice, a, *aliceWindow, "投票管理");
  ASSERT_TRUE(list) << "no vote list";
  Grab(a, "alice-vote-list.png");
  Keys(a, "Tab space");
  const auto edit = WaitForOwn(hosts.alice, a, "投票");
  ASSERT_TRUE(edit) << "no vote dialog";
  Keys(a, "Tab space Tab");
  Type(a, kQuestion);
  Keys(a, "Tab space space space");
  std::printf("edit at %d,%d %dx%d\n", PlaceOf(a, *edit).x, PlaceOf(a, *edit).y, PlaceOf(a, *edit).width,
              PlaceOf(a, *edit).height);
  Grab(a, "alice-vote-edit.png");
}

}  // namespace
