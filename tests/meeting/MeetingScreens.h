// What the meeting tests of two hosts share: the hosts (their programs
// checked, started and stopped), the screenshots of a run under the
// test's artifacts, boxes of a colour read off them, the windows and
// questions the programs show, a client's chat history and recordings of
// a host's sinks, and lines said in the chat and read back from the
// other's history. Each test target defines ARTIFACT_DIR and
// GRAB_PATH.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"
#include "support/EchoSignals.h"
#include "support/MeetingHosts.h"

namespace meetingscreens {

using namespace std::chrono_literals;
using meetinghosts::Host;
using testsupport::waitUntil;

// The pixels of a screenshot that matched: their bounds and count.
struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, pixels = 0;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  double CentreX() const { return (left + right) / 2.0; }
  double CentreY() const { return (top + bottom) / 2.0; }
  std::string Text() const {
    return std::to_string(pixels) + " px in (" + std::to_string(left) + "," + std::to_string(top) + ")-(" +
           std::to_string(right) + "," + std::to_string(bottom) + ")";
  }
};

using Match = std::function<bool(int r, int g, int b)>;

// Where a window stands on its screen, and its size.
struct Place {
  int x = 0, y = 0, width = 0, height = 0;
};

// A part of a screenshot, its edges included.
struct Region {
  int left = 0, top = 0, right = INT_MAX, bottom = INT_MAX;
};

// The box of the pixels of `png` within `region` that `match` takes.
inline Box BoxOf(const std::string& png, const Match& match, const Region& region = {}) {
  Box out;
  const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  for (int y = std::max(0, region.top); y <= std::min(image.height() - 1, region.bottom); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = std::max(0, region.left); x <= std::min(image.width() - 1, region.right); ++x) {
      if (!match(qRed(row[x]), qGreen(row[x]), qBlue(row[x]))) continue;
      ++out.pixels;
      out.left = std::min(out.left, x);
      out.top = std::min(out.top, y);
      out.right = std::max(out.right, x);
      out.bottom = std::max(out.bottom, y);
    }
  }
  return out;
}

// The first window of `title` on the host once it shows, activated.
inline std::optional<testx11::Window> WindowOnHost(const Host& host, const std::string& title,
                                                   std::chrono::milliseconds timeout = 20s) {
  std::optional<testx11::Window> found;
  waitUntil(
      [&] {
        const auto windows = host.Windows(title);
        if (!windows.empty()) found = windows.front();
        return found.has_value();
      },
      timeout, 100ms);
  if (found) host.X("xdotool windowactivate --sync " + found->id);
  return found;
}

// The client's chat history on the host (code page 936) as UTF-8.
inline std::string ChatHistory(const Host& host) {
  return CZqKernel_String::Ansi2UTF8(testsupport::readFile(host.ClientHome() / "chatMessage.xml"));
}

// A recording of a host's sink monitor as 16 kHz mono samples.
struct Recording {
  meetinghosts::Child parec;
  std::filesystem::path file;
  bool Start(const Host& host, const std::string& sink) {
    static int made = 0;  // each recording a file of its own
    file = host.dir / (sink + "-" + std::to_string(++made) + ".raw");
    return parec.Start({"parec", "--raw", "--format=s16le", "--rate=16000", "--channels=1",
                        "--latency-msec=20", "-d", sink + ".monitor", file.string()},
                       -1, {{"PULSE_SERVER", host.pulseServer}});
  }
  size_t Size() const {
    std::error_code e;
    const auto bytes = std::filesystem::file_size(file, e);
    return e ? 0 : static_cast<size_t>(bytes / 2);
  }
  echotest::Samples Take() {
    parec.Stop();
    const std::string bytes = testsupport::readFile(file);
    echotest::Samples out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
  }
};

class TwoHostTest : public ::testing::Test {
 protected:
  // The programs the test runs besides the hosts' own.
  virtual std::vector<std::string> Tools() const { return {}; }
  // The hosts' options, set before they start.
  virtual void Configure() {}

  void SetUp() override {
    if (::geteuid() != 0 || !testclient::EnterOwnNetworkNamespace())
      GTEST_SKIP() << "no network namespace (needs root)";
    std::vector<std::string> tools = {"Xvfb", "openbox", "pulseaudio", "xdotool", "nsenter", "ip"};
    for (const std::string& tool : Tools()) tools.push_back(tool);
    for (const std::string& tool : tools)
      if (testx11::Shell("command -v " + tool).empty()) GTEST_SKIP() << tool << " missing";
    std::filesystem::create_directories(kArtifacts);
    Configure();
    const std::string error = hosts.Start(root.path());
    ASSERT_TRUE(error.empty()) << error;
  }

  void TearDown() override {
    if (IsSkipped()) return;
    // The clients end cleanly, then the server and the hosts' services;
    // nothing of the run is left in either namespace.
    for (const std::string& problem : hosts.Stop()) ADD_FAILURE() << problem;
    std::printf("Screens of the run:\n");
    for (const std::string& path : grabbed) std::printf("  %s\n", path.c_str());
  }

  // The host's screen to a PNG of the artifacts (its path printed once,
  // however often it is grabbed).
  std::string Grab(const Host& host, const std::string& file) {
    const std::string path = (std::filesystem::path(kArtifacts) / file).string();
    EXPECT_EQ(
        std::system(("DISPLAY=" + host.display + " " + GRAB_PATH + " '" + path + "' 2>/dev/null").c_str()), 0)
        << path;
    if (std::find(grabbed.begin(), grabbed.end(), path) == grabbed.end()) grabbed.push_back(path);
    return path;
  }

  // Grabs the host's screen until `done` holds for the box `match` makes
  // within `region`.
  Box WaitForBox(const Host& host, const std::string& file, const Match& match,
                 const std::function<bool(const Box&)>& done, std::chrono::milliseconds timeout = 40s,
                 const Region& region = {}) {
    Box seen;
    waitUntil(
        [&] {
          seen = BoxOf(Grab(host, file), match, region);
          return done(seen);
        },
        timeout, 300ms);
    return seen;
  }

  // The window's place on the host's screen, as its window manager has it.
  Place PlaceOf(const Host& host, const testx11::Window& w) {
    Place p;
    const std::string text = host.X("xdotool getwindowgeometry --shell " + w.id);
    std::smatch m;
    for (const auto& [key, field] :
         {std::pair<const char*, int*>{"X", &p.x}, {"Y", &p.y}, {"WIDTH", &p.width}, {"HEIGHT", &p.height}})
      if (std::regex_search(text, m, std::regex(std::string("(^|\\n)") + key + "=(-?\\d+)")))
        *field = std::stoi(m[2].str());
    return p;
  }

  // The first window of `title` on the host, activated.
  std::optional<testx11::Window> WaitForWindow(const Host& host, const std::string& title,
                                               std::chrono::milliseconds timeout = 20s) {
    return WindowOnHost(host, title, timeout);
  }

  // Answers the question box ("提示") with Return (its default, Yes) once
  // it shows, and waits until that box has gone, so that the next
  // question is a new one.
  bool AnswerYes(const Host& host, std::chrono::milliseconds timeout = 20s) {
    const auto box = WaitForWindow(host, "提示", timeout);
    if (!box) return false;
    host.X("xdotool windowactivate --sync " + box->id + " key Return");
    return waitUntil(
        [&] {
          for (const testx11::Window& w : host.Windows("提示"))
            if (w.id == box->id) return false;
          return true;
        },
        10s, 100ms);
  }

  // The window of `title` that `client` shows on `host`, activated.
  std::optional<testx11::Window> WaitForOwn(const meetinghosts::Child& client, const Host& host,
                                            const std::string& title,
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
  // waits until it has gone; a key that a window closing meanwhile took is
  // pressed again.
  bool Acknowledge(const meetinghosts::Child& client, const Host& host,
                   std::chrono::milliseconds timeout = 20s) {
    const auto box = WaitForOwn(client, host, "提示", timeout);
    if (!box) return false;
    auto gone = [&] {
      for (const testx11::Window& w : hosts.WindowsOf(client, host, "提示"))
        if (w.id == box->id) return false;
      return true;
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
      host.X("xdotool windowactivate --sync " + box->id + " key Return");
      if (waitUntil(gone, 3s, 100ms)) return true;
    }
    return false;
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
    const std::string history = ChatHistory(host);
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

  // alice (with `aliceEnv` in her environment), then bob, each with a
  // camera of `camera` (bob's of `bobCamera` when given), both in the
  // room; their main windows, or what failed.
  struct Windows {
    std::optional<testx11::Window> alice, bob;
    std::string failure;
  };
  Windows StartAliceAndBob(const std::string& program, const std::string& camera,
                           const std::map<std::string, std::string>& aliceEnv = {},
                           const std::string& bobCamera = {}) {
    Windows w;
    if (!hosts.StartAlice(program, camera, aliceEnv) || !(w.alice = a.MainWindow())) {
      w.failure = "alice: " + a.ClientOutput();
      return w;
    }
    if (!hosts.StartBob(program, bobCamera.empty() ? camera : bobCamera) || !(w.bob = bob.MainWindow())) {
      w.failure = "bob: " + bob.ClientOutput();
      return w;
    }
    if (!waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms))
      w.failure = "not both in the room";
    return w;
  }

  // Opens the entry of a menu of the main window `main` that shows the
  // window `title` (of `client`'s program when given, else any on the
  // host): the menu opened with `menuKeys` ("alt+f"), then Down keys from
  // the first enabled entry. Which entries are enabled changes as the
  // program grows, so the counts are tried from `downs` outward (downs,
  // downs + 1, downs - 1, …, up to `spread` away) and a wrong window is
  // closed with ESC. The window, activated.
  std::optional<testx11::Window> OpenFromMenu(const Host& host, const testx11::Window& main,
                                              const std::string& menuKeys, int downs,
                                              const std::string& title,
                                              const meetinghosts::Child* client = nullptr, int spread = 4) {
    std::vector<int> counts = {downs};
    for (int d = 1; d <= spread; ++d) {
      counts.push_back(downs + d);
      if (downs - d >= 0) counts.push_back(downs - d);
    }
    for (const int count : counts) {
      std::string keys = menuKeys;
      for (int i = 0; i < count; ++i) keys += " Down";
      host.X("xdotool windowactivate --sync " + main.id + " key --delay 250 " + keys + " Return");
      const auto w = client ? WaitForOwn(*client, host, title, 4s) : WaitForWindow(host, title, 4s);
      if (w) return w;
      host.X("xdotool key --delay 250 Escape Escape");
    }
    return std::nullopt;
  }

  void Click(const Host& host, int x, int y) {
    host.X("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  static inline const char* const kArtifacts = ARTIFACT_DIR;
  testsupport::TempDir root;
  meetinghosts::TwoHosts hosts;
  Host& a = hosts.a;
  Host& bob = hosts.b;
  std::vector<std::string> grabbed;
};

}  // namespace meetingscreens
