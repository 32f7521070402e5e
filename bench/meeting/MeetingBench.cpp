// A meeting through the real programs, in three phases, each on hosts of
// its own: host A is this process's own network namespace, host B a second
// one joined to it by a veth pair; each host has its own Xvfb (with a
// window manager) and its own PulseAudio. The DIZ runs on A with a room and
// three users made by its own commands. Needs root.
//
// two: a meeting of two at 720p30 beside the engine benchmarks of the same
// run. Tandora "alice" (chairman) runs on A, Tandora "bob" on B over the
// veth pair. Alice's camera is a lavfi test picture at 1280x720, 30 fps,
// with a magenta frame and the wall clock's milliseconds (16 bits, each bit
// a block over its complement) drawn into its top rows as each picture
// leaves the source; her microphone is the monitor of a sink the bench
// plays speech bursts into; bob has no camera. The server's peer-to-peer
// video setting has every camera on from the start; the chairman shows her
// video and audio to the room with two clicks in her member list. Then,
// for the measured seconds:
//  - glass to glass: B's screen is read back (X GetImage of the code's
//    rows in bob's video window) every 2 ms, and each new code gives now
//    minus the capture time; A's own preview of the camera the same way;
//  - mouth to ear: A's microphone and B's speakers (their monitors, on the
//    two sound servers, each sample timed from the stream's latency) give
//    each burst's delay;
//  - each client's CPU and the DIZ's, from /proc/PID/stat.
// Then bench/video's and bench/audio's programs run in turn for the engine
// figures, and one table gives both and their ratios.
//
// screen: alice shares her 1920x1080 desktop, on which a window of the
// bench's own shows a time code anew for every picture, to bob's screen
// through the DIZ, beside bench/screen's plain peer (ffmpeg's x11grab +
// libx264 to ffplay on B) run just before it (ScreenMeasure.h): pictures
// per second and glass-to-glass p50/p95 at B, the sender's CPU and the
// bytes towards B, and the ratios.
//
// three: alice on A as in the first phase; bob and carol, each with a
// Tandora of his or her own, on B, both with a colourless test picture at
// the same size and rate, and a tone in B's microphone; the chairman shows
// the three cameras and the three microphones to the room. Alice's picture
// on bob's screen, each client's CPU and the DIZ's, beside the meeting of
// two of the same run, and the ratios.
//
// The windows are grabbed to PNG under the build's artifacts/meeting-bench.
//   meeting_bench [--phase two,screen,three] [--seconds S] [--bursts N] [--smoke] [--meeting-only]
#include <pulse/simple.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScreenMeasure.h"
#include "SpeechBursts.h"
#include "capture/CaptureDevices.h"
#include "client/core/MemberListRules.h"
#include "common/util/Base64.h"
#include "common/util/CIniFile.h"
#include "support/BuildPath.h"
#include "support/EchoSignals.h"
#include "support/MeetingHosts.h"
#include "support/RootScreen.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"
#include "support/X11Windows.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::waitUntil;
using Samples = speechbursts::Samples;
using meetinghosts::Host;

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFps = 30, kKbps = 1500;

// The camera: the test picture released by `realtime` at the rate the
// capture asks for (the settings' 30 fps: the clients log in by
// themselves from their settings, see writeClientSettings) and timed
// as it leaves it (the wall clock in microseconds as its time stamp), a
// 16-pixel magenta frame that finds the picture on the viewer's screen,
// and the time's milliseconds modulo 2^16 drawn over the top: 16 blocks of
// 78 x 40 pixels from (16, 16), bit 0 on the left, white for 1, and below
// each its complement. Each block is a box of its own over a black band,
// shown or not by its picture's time, so that the filters stay one chain:
// a filter of two inputs (an overlay of a drawn code) holds a picture back
// until its other input has moved on, and the code was older than the
// picture that left (about 10 ms more glass to glass, and on A's preview,
// over a few runs). At the end the time stamps become the frame
// numbers in microseconds: the capture paces a test source by its time
// stamps, and these are always due, so pictures leave at the pace
// `realtime` set.
constexpr int kCodeX = 16, kCodeY = 16, kBitWidth = 78, kRowHeight = 40, kBits = 16;
std::string CameraFilters() {
  // What does not change with the time is drawn before the time is taken:
  // the frame as four filled strips (a drawn outline tests every pixel of
  // the picture, about 7 ms of a core a picture) and the code's band.
  std::string f = "testsrc2";
  for (const char* strip : {"w=iw:h=16", "y=ih-16:w=iw:h=16", "w=16:h=ih", "x=iw-16:w=16:h=ih"})
    f += ",drawbox=" + std::string(strip) + ":c=magenta:t=fill";
  f += ",drawbox=x=" + std::to_string(kCodeX) + ":y=" + std::to_string(kCodeY) +
       ":w=" + std::to_string(kBits * kBitWidth) + ":h=" + std::to_string(2 * kRowHeight) +
       ":c=black:t=fill,realtime,settb=1/1000000,setpts=RTCTIME";
  for (int bit = 0; bit < kBits; ++bit) {
    const std::string value = "mod(floor(floor(t*1000)/" + std::to_string(1 << bit) + "),2)";
    for (int row = 0; row < 2; ++row)
      f += ",drawbox=x=" + std::to_string(kCodeX + bit * kBitWidth) +
           ":y=" + std::to_string(kCodeY + row * kRowHeight) + ":w=" + std::to_string(kBitWidth) +
           ":h=" + std::to_string(kRowHeight) + ":c=white:t=fill:enable='eq(" + value + "," +
           (row == 0 ? "1" : "0") + ")'";
  }
  return f + ",setpts=N";
}
const std::string kCamera = CameraFilters();

int64_t wallMs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds of a process (or thread) so far from its stat file (a
// process's with its exited threads).
double cpuSecondsOfStat(const std::string& path) {
  const std::string stat = testsupport::readFile(path);
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return NAN;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {  // fields 14 and 15 count from the pid's 1
    if (i == 14) utime = std::atof(field.c_str());
    if (i == 15) stime = std::atof(field.c_str());
  }
  return (utime + stime) / double(::sysconf(_SC_CLK_TCK));
}
double cpuSecondsOf(pid_t pid) { return cpuSecondsOfStat("/proc/" + std::to_string(pid) + "/stat"); }

// CPU seconds so far of each thread of a process by the thread's name
// (threads of one name added; the main thread is the window thread).
std::map<std::string, double> threadSeconds(pid_t pid) {
  std::map<std::string, double> out;
  std::error_code ec;
  for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::string name = testsupport::readFile(t.path() / "comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    if (t.path().filename() == std::to_string(pid)) name = "(window thread)";
    const double s = cpuSecondsOfStat((t.path() / "stat").string());
    if (!std::isnan(s)) out[name] += s;
  }
  return out;
}

// The threads that used the most between two snapshots over `wall`
// seconds, as "name 12.3 %" texts, the largest first.
std::string busiestThreads(const std::map<std::string, double>& before,
                           const std::map<std::string, double>& after, double wall, size_t count = 6) {
  std::vector<std::pair<double, std::string>> used;
  for (const auto& [name, s] : after) {
    const auto was = before.find(name);
    used.push_back({s - (was == before.end() ? 0.0 : was->second), name});
  }
  std::sort(used.rbegin(), used.rend());
  std::string out;
  for (size_t i = 0; i < used.size() && i < count; ++i) {
    char b[96];
    std::snprintf(b, sizeof b, "%s%s %.1f %%", i ? ", " : "", used[i].second.c_str(),
                  100 * used[i].first / wall);
    out += b;
  }
  return out;
}

// --- Glass to glass: reading the code back from the viewer's screen.

using Screen = testsupport::RootScreen;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

bool Magenta(const uint8_t* px) { return px[2] > 180 && px[1] < 90 && px[0] > 180; }

// The camera's picture on a 1920 x 1080 screen: the bounds of its magenta
// frame (no other window of the run shows that colour).
std::optional<Rect> FindPicture(Screen& screen) {
  std::vector<uint8_t> px;
  if (!screen.Read(0, 0, 1920, 1080, px)) return std::nullopt;
  int x0 = 1920, y0 = 1080, x1 = -1, y1 = -1;
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x)
      if (Magenta(&px[(size_t(y) * 1920 + size_t(x)) * 4]))
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  // A picture worth reading: at least an eighth of the camera's size (the
  // side panes show it about 300 pixels wide).
  if (x1 - x0 < kWidth / 8 || y1 - y0 < kHeight / 8) return std::nullopt;
  return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The x of a stream's cell (1 audio, 2 video) in the member list on a
// 1920 x 1080 screen at 96 dpi: the name column, then one icon column each.
int CellX(int column) {
  const int icon = memberlist::IconColumnWidth(96);
  return memberlist::NameColumnWidth(1920, 1080, 96) + (column - 1) * icon + icon / 2;
}

// The middle of the member list's row whose figure is the chairman's red
// one (the figures are in the list's first 16 pixels, below the local
// video and the own-media panel).
std::optional<int> ChairmanRow(Screen& screen) {
  constexpr int kTop = 300, kBottom = 860;
  std::vector<uint8_t> px;
  if (!screen.Read(2, kTop, 14, kBottom - kTop, px)) return std::nullopt;
  int first = -1, last = -1;
  for (int y = 0; y < kBottom - kTop; ++y)
    for (int x = 0; x < 14; ++x) {
      const uint8_t* p = &px[(size_t(y) * 14 + size_t(x)) * 4];
      if (p[2] > 180 && p[1] < 80 && p[0] < 80) {
        if (first < 0) first = y;
        last = y;
      }
    }
  if (first < 0 || last - first > 24) return std::nullopt;
  return kTop + (first + last) / 2;
}

// Reads the code's rows within the picture `r`: the code, or nullopt when
// a bit and its complement do not differ clearly (a picture in between).
class CodeReader {
 public:
  CodeReader(Screen& screen, Rect r) : m_screen(screen), m_r(r) {
    m_top = r.y + (kCodeY * r.h) / kHeight;
    m_bottom = r.y + ((kCodeY + 2 * kRowHeight) * r.h) / kHeight;
  }
  std::optional<int> Read() {
    const int h = m_bottom - m_top;
    if (!m_screen.Read(m_r.x, m_top, m_r.w, h, m_px)) return std::nullopt;
    int value = 0;
    for (int bit = 0; bit < kBits; ++bit) {
      const double cx = kCodeX + (bit + 0.5) * kBitWidth;
      const int x = int(cx * m_r.w / kWidth);
      const int upper = int((kCodeY + kRowHeight * 0.5) * m_r.h / kHeight) - (m_top - m_r.y);
      const int lower = int((kCodeY + kRowHeight * 1.5) * m_r.h / kHeight) - (m_top - m_r.y);
      const int a = Green(x, upper), b = Green(x, lower);
      if (std::abs(a - b) < 100) return std::nullopt;
      if (a > b) value |= 1 << bit;
    }
    return value;
  }

 private:
  int Green(int x, int y) const {
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) sum += m_px[(size_t(y + dy) * size_t(m_r.w) + size_t(x + dx)) * 4 + 1];
    return sum / 9;
  }
  Screen& m_screen;
  Rect m_r;
  int m_top, m_bottom;
  std::vector<uint8_t> m_px;
};

struct Glass {
  std::vector<double> latencyMs;  // sorted
  int codes = 0, unreadable = 0, reads = 0;
};

// Reads the screen every 2 ms until `stop`; each new code is one picture.
Glass WatchCodes(Screen& screen, Rect r, const std::atomic<bool>& stop) {
  Glass g;
  CodeReader reader(screen, r);
  std::optional<int> last;
  while (!stop) {
    const std::optional<int> code = reader.Read();
    const int64_t now = wallMs();
    ++g.reads;
    if (!code) {
      ++g.unreadable;
    } else if (code != last) {
      last = code;
      ++g.codes;
      const int64_t age = ((now - *code) % 65536 + 65536) % 65536;
      if (age < 10000) g.latencyMs.push_back(double(age));
    }
    std::this_thread::sleep_for(2ms);
  }
  std::sort(g.latencyMs.begin(), g.latencyMs.end());
  return g;
}

// --- Mouth to ear.

// A recording of a device on a sound server with each sample's time: the
// steady clock of the sample `i` is `start + i / 16000`, `start` the
// median over the reads of (read time - stream latency - samples so far).
class Recording {
 public:
  bool Start(const std::string& server, const std::string& device) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 16000, 1};
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    attr.fragsize = 320;  // 10 ms
    int error = 0;
    m_in = pa_simple_new(server.c_str(), "meeting bench", PA_STREAM_RECORD, device.c_str(), "recording",
                         &spec, nullptr, &attr, &error);
    if (!m_in) return false;
    m_thread = std::thread([this] { run(); });
    return true;
  }
  ~Recording() { Stop(); }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_in) pa_simple_free(m_in), m_in = nullptr;
  }
  // Times in seconds of the bursts' starts.
  std::vector<double> OnsetTimes() {
    std::vector<double> starts = m_starts;
    if (starts.empty()) return {};
    std::nth_element(starts.begin(), starts.begin() + long(starts.size() / 2), starts.end());
    const double start = starts[starts.size() / 2];
    std::vector<double> out;
    for (size_t at : speechbursts::Onsets(m_samples)) out.push_back(start + double(at) / 16000.0);
    return out;
  }

 private:
  void run() {
    int16_t block[160];
    int error = 0;
    while (!m_stop && pa_simple_read(m_in, block, sizeof block, &error) == 0) {
      const double now = steadySeconds();
      const pa_usec_t latency = pa_simple_get_latency(m_in, &error);
      m_samples.insert(m_samples.end(), block, block + 160);
      m_starts.push_back(now - double(latency) / 1e6 - double(m_samples.size()) / 16000.0);
    }
  }
  pa_simple* m_in = nullptr;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  Samples m_samples;
  std::vector<double> m_starts;
};

// Plays `samples` (16 kHz mono) into a sink, from a thread of its own, to
// the end.
class Mouth {
 public:
  bool Start(const std::string& server, const std::string& sink, Samples samples) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 16000, 1};
    int error = 0;
    m_out = pa_simple_new(server.c_str(), "meeting bench", PA_STREAM_PLAYBACK, sink.c_str(), "mouth", &spec,
                          nullptr, nullptr, &error);
    if (!m_out) return false;
    m_thread = std::thread([this, s = std::move(samples)] {
      int e = 0;
      for (size_t at = 0; at < s.size(); at += 1600)
        if (pa_simple_write(m_out, s.data() + at, std::min<size_t>(1600, s.size() - at) * 2, &e) != 0) break;
    });
    return true;
  }
  // Everything written has been played (the server holds up to 2 s).
  void Finish() {
    if (m_thread.joinable()) m_thread.join();
    int e = 0;
    if (m_out) pa_simple_drain(m_out, &e);
  }
  ~Mouth() {
    Finish();
    if (m_out) pa_simple_free(m_out);
  }

 private:
  pa_simple* m_out = nullptr;
  std::thread m_thread;
};

// Each onset at the mouth matched with the first at the ear within
// `window` seconds: the delays in ms, sorted.
std::vector<double> Delays(const std::vector<double>& mouth, const std::vector<double>& ear, double window) {
  std::vector<double> out;
  for (double m : mouth) {
    auto it = std::lower_bound(ear.begin(), ear.end(), m);
    if (it != ear.end() && *it < m + window) out.push_back((*it - m) * 1000.0);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// --- The engines' programs.

std::string RunAndRead(const std::vector<std::string>& args, const fs::path& output) {
  const pid_t pid = testsupport::spawn(args, output);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return testsupport::readFile(output);
}

// The number after `label` on the line that starts with it (after the
// `skip`th "|" for a table row); NaN when there is none.
double Figure(const std::string& text, const std::string& label, int cell = 0) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(label, 0) != 0) continue;
    std::string rest = line.substr(label.size());
    for (int i = 0; i < cell; ++i) {
      const size_t bar = rest.find('|');
      if (bar == std::string::npos) return NAN;
      rest = rest.substr(bar + 1);
    }
    char* end = nullptr;
    const double v = std::strtod(rest.c_str(), &end);
    return end == rest.c_str() ? NAN : v;
  }
  return NAN;
}

struct Options {
  double seconds = 20;
  int bursts = 30;
  bool smoke = false;
  bool engines = true;                           // --meeting-only: without the engines' programs
  bool two = true, screen = true, three = true;  // --phase: the phases to run
};

std::string Ms(double v) {
  char b[32];
  std::snprintf(b, sizeof b, std::isnan(v) ? "n/a" : "%.1f", v);
  return b;
}
std::string Share(double v) {
  char b[32];
  std::snprintf(b, sizeof b, std::isnan(v) ? "n/a" : "%.1f %%", 100 * v);
  return b;
}
std::string Ratio(double a, double b) {
  char r[32];
  std::snprintf(r, sizeof r, std::isnan(a) || std::isnan(b) || b <= 0 ? "n/a" : "%.2f", a / b);
  return r;
}

// bob's and carol's cameras in the meeting of three: the same test picture
// at the same size and rate, without colour, so that no magenta of theirs
// is taken for alice's frame.
const std::string kGreyCamera = "testsrc2,realtime,hue=s=0";

class Meeting {
 public:
  // `three`: carol's Tandora on B beside bob's, every member with a camera
  // and a tone in B's microphone, so that bob's and carol's microphones
  // carry sound too.
  explicit Meeting(bool three) : m_three(three) {
    hosts.carolOnB = three;
    if (three) hosts.b.toneHz = 440;
  }
  ~Meeting() { hosts.Stop(); }

  bool Start(const fs::path& root) {
    fs::create_directories(kArtifacts);
    if (std::string error = hosts.Start(root); !error.empty()) return fail(error);
    // Each member's camera is on from the start (in the meeting of two bob
    // has none): the server starts again with that setting.
    if (!hosts.diz.Signal(SIGTERM) || hosts.diz.WaitExit(20s) != 0) return fail("the DIZ did not stop");
    testclient::WriteSettings(hosts.server,
                              {{"PassWordValidate", "1"}, {"WebLogin", "3"}, {"isP2PVideo", "1"}});
    if (!hosts.diz.Start(hosts.server) || !hosts.diz.WaitListening())
      return fail("DIZ: " + hosts.diz.Output());
    const std::string others = m_three ? kGreyCamera : "";
    writeClientSettings(hosts.a.ClientHome(), kCamera, {"127.0.0.1", "alice", "alice-pw", true});
    writeClientSettings(hosts.b.ClientHome(), others, {meetinghosts::kServerAddress, "bob", "bob-pw", false});
    if (!hosts.StartFromSettings(hosts.alice, hosts.a, TANDORA_PATH, kCamera) ||
        !hosts.StartFromSettings(hosts.bob, hosts.b, TANDORA_PATH, others))
      return fail("a client did not start");
    if (!hosts.a.MainWindow(60s) || !(bobWindow = hosts.MainWindowOf(hosts.bob, hosts.b, 60s)))
      return fail("a main window did not open:\n" + hosts.a.ClientOutput() + hosts.b.ClientOutput());
    if (m_three) {
      // carol after bob, so that the member list's rows are in a known
      // order (the newest first: carol, bob, alice).
      if (!waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 30s, 100ms))
        return fail("bob is not in the room");
      writeClientSettings(hosts.CarolHome(), kGreyCamera,
                          {meetinghosts::kServerAddress, "carol", "carol-pw", false});
      if (!hosts.StartCarolLoginDialog(TANDORA_PATH, kGreyCamera))
        return fail("carol's client did not start");
      if (!hosts.MainWindowOf(hosts.carolClient, hosts.b, 60s))
        return fail("carol's main window did not open:\n" + hosts.CarolOutput());
    }
    if (!waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == (m_three ? 3 : 2); }, 30s, 100ms))
      return fail("not every member is in the room");
    return true;
  }

  // The chairman shows her video and audio to the room (in the meeting of
  // three every member's); bob's screen shows her picture.
  bool Show() {
    const std::string prefix = m_three ? "three-" : "";
    Grab(hosts.a, prefix + "alice-entered.png");
    Grab(hosts.b, prefix + "bob-entered.png");
    Screen aScreen(hosts.a.display), bScreen(hosts.b.display);
    if (!aScreen.Ok() || !bScreen.Ok()) return fail("a screen cannot be read");
    // Her row in her member list: the one with the chairman's red figure
    // at its start (the list is the left pane's third part); in the
    // meeting of three bob's and carol's rows are above hers.
    std::optional<int> row;
    waitUntil([&] { return (row = ChairmanRow(aScreen)).has_value(); }, 20s, 100ms);
    if (!row) return fail("alice's member list shows no chairman");
    const int rows = m_three ? 3 : 1;
    // The video cells; once bob shows her picture, the audio cells: the
    // room takes them.
    auto click = [&](int column) {
      for (int i = 0; i < rows; ++i)
        hosts.a.X("xdotool mousemove " + std::to_string(CellX(column)) + " " +
                  std::to_string(*row - i * kRowPitch) + " click 1 sleep 0.3");
    };
    click(2);
    // bob's window in front of carol's on B.
    RaiseBob();
    waitUntil([&] { return (picture = FindPicture(bScreen)).has_value(); }, 30s, 100ms);
    if (picture) click(1);
    preview = FindPicture(aScreen);
    if (m_three && picture) {
      // The others' pictures reach the screens, and bob's window may have
      // laid its panes out anew for carol's: alice's picture is found again.
      std::this_thread::sleep_for(3s);
      RaiseBob();
      waitUntil([&] { return (picture = FindPicture(bScreen)).has_value(); }, 10s, 100ms);
      preview = FindPicture(aScreen);
    }
    Grab(hosts.a, prefix + "alice-shown.png");
    Grab(hosts.b, prefix + "bob-shown.png");
    if (!picture) return fail("bob's window did not show alice's picture");
    if (!preview) return fail("alice's window does not show her own camera");
    return true;
  }

  void RaiseBob() {
    if (bobWindow) hosts.b.X("xdotool windowactivate --sync " + bobWindow->id);
  }

  std::string Grab(const Host& h, const std::string& file) {
    const std::string path = (fs::path(kArtifacts) / file).string();
    if (std::system(("DISPLAY=" + h.display + " " + GRAB_PATH + " '" + path + "' 2>/dev/null").c_str()) != 0)
      std::fprintf(stderr, "meeting_bench: no picture of %s's screen\n", h.name.c_str());
    return path;
  }

  const std::string& Error() const { return m_error; }
  meetinghosts::TwoHosts hosts;
  std::optional<Rect> picture, preview;  // on B's screen; alice's own on A's
  std::optional<testx11::Window> bobWindow;

 private:
  // The member list's rows, one below the other.
  static constexpr int kRowPitch = 20;

  bool fail(const std::string& why) {
    m_error = why;
    return false;
  }
  // Who logs in, and where: the login dialog presses itself with these
  // (the saved password in the settings' older form, which the client
  // reads and stores anew in its own) and the automatic room choice enters
  // room 1. A command-line login would apply its own profile of the room's
  // network class, which sets 25 fps whatever the settings say; the
  // automatic choice keeps the settings' rate for class 0.
  struct Login {
    std::string server, user, password;
    bool chairman;
  };
  // The client's settings file: the login, the camera (the lavfi one, or
  // none) and the sending format; the sound devices are the sound server's
  // defaults.
  static void writeClientSettings(const fs::path& home, const std::string& camera, const Login& login) {
    ::setenv(capture::kTestCameraVariable, camera.c_str(), 1);
    const int cameraNumber = int(capture::ListDevices().size());
    ::unsetenv(capture::kTestCameraVariable);
    fs::create_directories(home);
    const CIniFile ini((home / "Client.ini").string());
    ini.WriteString("Client", "isMultiExe", "1", true);
    ini.WriteInt("Client", "videodeviceID", cameraNumber);
    ini.WriteInt("Client", "imageWidth", kWidth);
    ini.WriteInt("Client", "imageHeigth", kHeight);
    ini.WriteInt("Client", "fps", kFps);
    ini.WriteInt("Client", "bps", kKbps);
    ini.WriteString("Client", "ip", login.server, true);
    ini.WriteString("Client", "username", login.user, true);
    ini.WriteString("Client", "password", base64::Encode(base64::Encode(login.password)), true);
    ini.WriteInt("Client", "isSavePW", 1);
    ini.WriteInt("Client", "isAutoRun", 1);
    ini.WriteInt("Client", "chaircontrol", login.chairman ? 1 : 0);
    ini.WriteInt("Client", "group", 1);
  }

  static inline const char* const kArtifacts = ARTIFACT_DIR;
  bool m_three;
  std::string m_error;
};

// What one meeting's measured seconds gave.
struct Figures {
  Glass glass, own;
  std::vector<double> delays;            // mouth to ear (the meeting of two)
  double cpu[4] = {NAN, NAN, NAN, NAN};  // alice, bob, carol, the DIZ: of one core
  std::string threads[3];                // alice's, bob's, carol's busiest
  std::vector<std::string> pictures;
};

// The speech played into A's microphone, in bursts.
struct Speech {
  Samples samples;
  int bursts = 0;
  size_t period = 0;
};

// A meeting of two (or three) held for the measured seconds under `root`.
std::optional<Figures> HoldMeeting(const Options& o, bool three, const fs::path& root, const Speech& speech) {
  Figures f;
  Meeting meeting(three);
  if (!meeting.Start(root) || !meeting.Show()) {
    std::fprintf(stderr, "meeting_bench: %s\n", meeting.Error().c_str());
    return std::nullopt;
  }
  Screen screen(meeting.hosts.b.display);
  // The buffers settle before the measured seconds.
  std::this_thread::sleep_for(2s);
  Recording mouthSide, earSide;
  if (!three && (!mouthSide.Start(meeting.hosts.a.pulseServer, "mic.monitor") ||
                 !earSide.Start(meeting.hosts.b.pulseServer, "speaker.monitor"))) {
    std::fputs("meeting_bench: the sound servers refused a recording\n", stderr);
    return std::nullopt;
  }
  const int clients = three ? 3 : 2;
  pid_t pids[4] = {screenmeasure::ProgramUnder(meeting.hosts.alice.Pid(), "Tandora"),
                   screenmeasure::ProgramUnder(meeting.hosts.bob.Pid(), "Tandora"),
                   three ? screenmeasure::ProgramUnder(meeting.hosts.carolClient.Pid(), "Tandora") : -1,
                   meeting.hosts.diz.Pid()};
  double before[4] = {}, after[4] = {};
  std::map<std::string, double> threads0[3];
  for (int i = 0; i < 4; ++i)
    if (pids[i] > 0) before[i] = cpuSecondsOf(pids[i]);
  for (int i = 0; i < clients; ++i) threads0[i] = threadSeconds(pids[i]);
  const double t0 = steadySeconds();
  std::atomic<bool> stop{false};
  std::thread watcher([&] { f.glass = WatchCodes(screen, *meeting.picture, stop); });
  Screen aScreen(meeting.hosts.a.display);
  std::thread ownWatcher([&] { f.own = WatchCodes(aScreen, *meeting.preview, stop); });
  {
    Mouth mouth;
    if (!mouth.Start(meeting.hosts.a.pulseServer, "mic",
                     speechbursts::Bursts(speech.bursts, speech.samples, speech.period)))
      std::fputs("meeting_bench: the mouth did not open\n", stderr);
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    const double wall = steadySeconds() - t0;
    for (int i = 0; i < 4; ++i)
      if (pids[i] > 0) after[i] = cpuSecondsOf(pids[i]), f.cpu[i] = (after[i] - before[i]) / wall;
    for (int i = 0; i < clients; ++i)
      f.threads[i] = busiestThreads(threads0[i], threadSeconds(pids[i]), wall);
    stop = true;
    watcher.join();
    ownWatcher.join();
  }
  if (!three) {
    std::this_thread::sleep_for(1s);  // the last burst reaches the ear
    mouthSide.Stop();
    earSide.Stop();
    f.delays =
        Delays(mouthSide.OnsetTimes(), earSide.OnsetTimes(), std::min(1.0, double(speech.period) / 16000.0));
  }
  const std::string prefix = three ? "three-" : "";
  f.pictures.push_back(meeting.Grab(meeting.hosts.a, prefix + "alice.png"));
  f.pictures.push_back(meeting.Grab(meeting.hosts.b, prefix + "bob.png"));
  for (const std::string& problem : meeting.hosts.Stop())
    std::fprintf(stderr, "meeting_bench: %s\n", problem.c_str());
  return f;
}

// Whether this namespace has a link of that name (a veth pair of the
// last phase goes some moments after its namespace).
bool LinkExists(const std::string& link) {
  std::istringstream in(testsupport::readFile("/proc/self/net/dev"));
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of(' '));
    if (name == link) return true;
  }
  return false;
}

// Screen sharing: the plain peer, then alice's Tandora sharing to bob's,
// on hosts of their own under `root`.
std::vector<screenmeasure::Result> ShareScreen(const Options& o, const fs::path& root) {
  std::vector<screenmeasure::Result> out;
  meetinghosts::TwoHosts hosts;
  if (const std::string error = hosts.Start(root); !error.empty()) {
    std::fprintf(stderr, "meeting_bench: %s\n", error.c_str());
    return out;
  }
  const int seconds = o.smoke ? 3 : int(o.seconds);
  const std::string artifacts = ARTIFACT_DIR;
  fs::create_directories(artifacts);
  out.push_back(screenmeasure::MeasurePlainPeer(hosts, seconds, GRAB_PATH, artifacts + "/screen-plain.png"));
  if (auto r = screenmeasure::MeasureSharing(hosts, TANDORA_PATH, seconds, GRAB_PATH,
                                             artifacts + "/screen-bob.png"))
    out.push_back(*r);
  else
    std::fputs("meeting_bench: the clients of the screen sharing did not start\n", stderr);
  for (const std::string& problem : hosts.Stop())
    std::fprintf(stderr, "meeting_bench: %s\n", problem.c_str());
  return out;
}

double P50(const Glass& g) { return speechbursts::Percentile(g.latencyMs, 0.5); }
double P95(const Glass& g) { return speechbursts::Percentile(g.latencyMs, 0.95); }

// The meeting of two beside the engines' figures of the same run.
void PrintTwo(const Options& o, const Figures& two, int bursts) {
  const std::string seconds = std::to_string(int(o.seconds));
  const std::string video = !o.engines ? ""
                                       : RunAndRead({VIDEO_BENCH_PATH, "--seconds", o.smoke ? "3" : seconds},
                                                    fs::path(ARTIFACT_DIR) / "video-bench.txt");
  const std::string audio =
      !o.engines ? ""
                 : RunAndRead({AUDIO_BENCH_PATH, "--bursts", o.smoke ? "5" : std::to_string(o.bursts),
                               "--seconds", o.smoke ? "1" : "5"},
                              fs::path(ARTIFACT_DIR) / "audio-bench.txt");
  const double videoP50 = Figure(video, "| glass-to-glass p50 (ms)", 1),
               videoP95 = Figure(video, "| glass-to-glass p95 (ms)", 1),
               videoSender = Figure(video, "| sender CPU, capture to send (cores)", 1),
               videoViewer = Figure(video, "| viewer CPU, receive to present (cores)", 1);
  const double audioP50 = Figure(audio, "  client through DIZ"),
               audioSender = Figure(audio, "  sender") / 100,
               audioReceiver = Figure(audio, "  receiver of 1 stream") / 100;
  double audioP95 = NAN;
  {
    std::istringstream in(audio);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("  client through DIZ", 0) == 0)
        std::sscanf(line.c_str(), "  client through DIZ %*f %lf", &audioP95);
  }
  // The pictures the engine's viewer was shown, per second of its run.
  double videoShown = NAN;
  {
    std::istringstream in(video);
    int shown = 0;
    for (std::string line; std::getline(in, line);)
      if (std::sscanf(line.c_str(), "| frames sent / shown / unreadable | %*d / %d", &shown) == 1)
        videoShown = shown / (o.smoke ? 3.0 : double(int(o.seconds)));
  }
  const double sendEngines = videoSender + audioSender, receiveEngines = videoViewer + audioReceiver;
  const Glass& glass = two.glass;
  const double shown = double(glass.latencyMs.size()) / o.seconds;

  std::printf(
      "\n## meeting of two\n\n| measure | meeting (programs) | engines | ratio |\n|---|---|---|---|\n");
  std::printf("| glass-to-glass p50 (ms) | %s | %s | %s |\n", Ms(P50(glass)).c_str(), Ms(videoP50).c_str(),
              Ratio(P50(glass), videoP50).c_str());
  std::printf("| glass-to-glass p95 (ms) | %s | %s | %s |\n", Ms(P95(glass)).c_str(), Ms(videoP95).c_str(),
              Ratio(P95(glass), videoP95).c_str());
  std::printf("| pictures shown on B's screen (fps) | %.1f | %s | %s |\n", shown, Ms(videoShown).c_str(),
              Ratio(shown, videoShown).c_str());
  std::printf("| camera to A's own preview p50 / p95 (ms) | %s / %s | | |\n", Ms(P50(two.own)).c_str(),
              Ms(P95(two.own)).c_str());
  std::printf("| pictures shown in A's own preview (fps) | %.1f | | |\n",
              double(two.own.latencyMs.size()) / o.seconds);
  std::printf("| mouth-to-ear p50 (ms) | %s | %s | %s |\n",
              Ms(speechbursts::Percentile(two.delays, 0.5)).c_str(), Ms(audioP50).c_str(),
              Ratio(speechbursts::Percentile(two.delays, 0.5), audioP50).c_str());
  std::printf("| mouth-to-ear p95 (ms) | %s | %s | %s |\n",
              Ms(speechbursts::Percentile(two.delays, 0.95)).c_str(), Ms(audioP95).c_str(),
              Ratio(speechbursts::Percentile(two.delays, 0.95), audioP95).c_str());
  std::printf("| bursts heard | %zu of %d | | |\n", two.delays.size(), bursts);
  std::printf("| alice's CPU, sending (of one core) | %s | %s | %s |\n", Share(two.cpu[0]).c_str(),
              Share(sendEngines).c_str(), Ratio(two.cpu[0], sendEngines).c_str());
  std::printf("| bob's CPU, receiving (of one core) | %s | %s | %s |\n", Share(two.cpu[1]).c_str(),
              Share(receiveEngines).c_str(), Ratio(two.cpu[1], receiveEngines).c_str());
  std::printf("| the DIZ's CPU (of one core) | %s | | |\n", Share(two.cpu[3]).c_str());
  std::printf(
      "\nmeeting: the real programs, windows painted and read back from the screen; engines: bench/video's\n"
      "camera engine to a viewer's engine (no window, no conference core) and bench/audio's client audio\n"
      "engine on a probe's conference core, both through a DIZ; ratio = meeting / engines.\n");
  std::printf("\nengines: video sender %s + audio sender %s; video viewer %s + audio receiver %s\n",
              Share(videoSender).c_str(), Share(audioSender).c_str(), Share(videoViewer).c_str(),
              Share(audioReceiver).c_str());
  std::printf("alice's busiest threads: %s\nbob's busiest threads: %s\n", two.threads[0].c_str(),
              two.threads[1].c_str());
  std::printf("B's screen: %d reads, %d unreadable (a picture being drawn)\n", glass.reads, glass.unreadable);
  std::printf("windows: %s %s\n", two.pictures[0].c_str(), two.pictures[1].c_str());
  if (o.engines)
    std::printf("the engines' own tables: %s/video-bench.txt %s/audio-bench.txt\n", ARTIFACT_DIR,
                ARTIFACT_DIR);
}

void PrintScreen(const std::vector<screenmeasure::Result>& results) {
  std::printf("\n## screen sharing, 1920x1080 at %d fps\n\n", screenmeasure::kFps);
  const screenmeasure::Result* plain = results.size() > 0 && results[0].found ? &results[0] : nullptr;
  const screenmeasure::Result* share = results.size() > 1 && results[1].found ? &results[1] : nullptr;
  if (!share) std::puts("Tandora's sharing: the region never showed on B's screen");
  if (!plain) std::puts("the plain peer: the region never showed on B's screen");
  const auto of = [](const screenmeasure::Result* r, double screenmeasure::Result::*field) {
    return r ? r->*field : NAN;
  };
  struct Row {
    const char* label;
    double screenmeasure::Result::*field;
    double scale;  // to the unit printed
    bool share;    // printed as a share of one core
  };
  const Row rows[] = {
      {"pictures shown on B's screen (fps)", &screenmeasure::Result::fps, 1, false},
      {"glass-to-glass p50 (ms)", &screenmeasure::Result::p50, 1, false},
      {"glass-to-glass p95 (ms)", &screenmeasure::Result::p95, 1, false},
      {"sender's CPU (of one core)", &screenmeasure::Result::cpu, 0.01, true},
      {"bytes per second towards B (kB/s)", &screenmeasure::Result::bytesPerSecond, 0.001, false}};
  std::printf(
      "| measure | sharing (programs) | plain peer (x11grab + libx264 to ffplay) | ratio "
      "|\n|---|---|---|---|\n");
  for (const Row& r : rows) {
    const double a = of(share, r.field) * r.scale, b = of(plain, r.field) * r.scale;
    std::printf("| %s | %s | %s | %s |\n", r.label, (r.share ? Share(a) : Ms(a)).c_str(),
                (r.share ? Share(b) : Ms(b)).c_str(), Ratio(a, b).c_str());
  }
  std::printf(
      "\nsharing: alice's Tandora sharing her screen to bob's through the DIZ, bob's screen read back; "
      "plain\n"
      "peer: ffmpeg's x11grab + libx264 (the sharer's rate, quantiser, GOP, preset and threads) as MPEG-TS\n"
      "over UDP to ffplay on B; sender: alice's Tandora or ffmpeg; ratio = sharing / plain peer.\n");
  std::printf("screens: %s/screen-bob.png %s/screen-plain.png\n", ARTIFACT_DIR, ARTIFACT_DIR);
}

void PrintThree(const Options& o, const Figures& three, const Figures* two) {
  const auto twoCpu = [&](int i) { return two ? two->cpu[i] : NAN; };
  const double shown3 = double(three.glass.latencyMs.size()) / o.seconds;
  const double shown2 = two ? double(two->glass.latencyMs.size()) / o.seconds : NAN;
  const double p50 = two ? P50(two->glass) : NAN, p95 = two ? P95(two->glass) : NAN;
  std::printf(
      "\n## meeting of three\n\n| measure | three members | two members | ratio |\n|---|---|---|---|\n");
  std::printf("| alice's picture on bob's screen p50 (ms) | %s | %s | %s |\n", Ms(P50(three.glass)).c_str(),
              Ms(p50).c_str(), Ratio(P50(three.glass), p50).c_str());
  std::printf("| alice's picture on bob's screen p95 (ms) | %s | %s | %s |\n", Ms(P95(three.glass)).c_str(),
              Ms(p95).c_str(), Ratio(P95(three.glass), p95).c_str());
  std::printf("| pictures shown on B's screen (fps) | %.1f | %s | %s |\n", shown3, Ms(shown2).c_str(),
              Ratio(shown3, shown2).c_str());
  std::printf("| alice's CPU (of one core) | %s | %s | %s |\n", Share(three.cpu[0]).c_str(),
              Share(twoCpu(0)).c_str(), Ratio(three.cpu[0], twoCpu(0)).c_str());
  std::printf("| bob's CPU (of one core) | %s | %s | %s |\n", Share(three.cpu[1]).c_str(),
              Share(twoCpu(1)).c_str(), Ratio(three.cpu[1], twoCpu(1)).c_str());
  std::printf("| carol's CPU, beside bob's of two (of one core) | %s | %s | %s |\n",
              Share(three.cpu[2]).c_str(), Share(twoCpu(1)).c_str(), Ratio(three.cpu[2], twoCpu(1)).c_str());
  std::printf("| the DIZ's CPU (of one core) | %s | %s | %s |\n", Share(three.cpu[3]).c_str(),
              Share(twoCpu(3)).c_str(), Ratio(three.cpu[3], twoCpu(3)).c_str());
  std::printf(
      "\nthree: alice on A, bob and carol on B, three 720p30 cameras and three microphones shown to the "
      "room\n"
      "(B's microphone a tone); two: the meeting of two of this run (alice's camera and microphone only);\n"
      "ratio = three / two.%s\n",
      two ? "" : " (no meeting of two in this run: --phase two,three)");
  std::printf("alice's busiest threads: %s\nbob's busiest threads: %s\ncarol's busiest threads: %s\n",
              three.threads[0].c_str(), three.threads[1].c_str(), three.threads[2].c_str());
  std::printf("windows: %s %s\n", three.pictures[0].c_str(), three.pictures[1].c_str());
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  ::unsetenv(capture::kTestCameraVariable);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--smoke") {
      o.smoke = true, o.seconds = 5, o.bursts = 6;
    } else if (a == "--meeting-only") {
      o.engines = false;
    } else if (a == "--seconds" && i + 1 < argc) {
      o.seconds = std::max(2.0, std::atof(argv[++i]));
    } else if (a == "--bursts" && i + 1 < argc) {
      o.bursts = std::max(5, std::atoi(argv[++i]));
    } else if (a == "--phase" && i + 1 < argc) {
      const std::string list = "," + std::string(argv[++i]) + ",";
      o.two = list.find(",two,") != std::string::npos;
      o.screen = list.find(",screen,") != std::string::npos;
      o.three = list.find(",three,") != std::string::npos;
      if (!o.two && !o.screen && !o.three) {
        std::fputs("meeting_bench: --phase takes two, screen or three (a comma list)\n", stderr);
        return 2;
      }
    } else {
      std::fprintf(stderr,
                   "meeting_bench: unknown option %s\n"
                   "  meeting_bench [--phase two,screen,three] [--seconds S] [--bursts N] [--smoke] "
                   "[--meeting-only]\n",
                   a.c_str());
      return 2;
    }
  }
  if (::geteuid() != 0 || !testclient::EnterOwnNetworkNamespace()) {
    std::fputs("meeting_bench: needs a network namespace of its own (run as root)\n", stderr);
    return 1;
  }
  testsupport::TempDir work;
  echotest::SignalMaker maker(work.path());
  Speech speech;
  if (!maker.Speech("en", "Seven green boats sail past the quiet harbour wall before noon.",
                    speech.samples)) {
    std::fprintf(stderr, "meeting_bench: %s\n", maker.Error().c_str());
    return 1;
  }
  speech.samples = echotest::Normalised(speech.samples, 0.5);
  speech.bursts = std::max(o.bursts, int(o.seconds));
  speech.period = size_t(o.seconds * 16000.0 / speech.bursts);

  std::printf(
      "meeting at %dx%d, %d fps, %d kbit/s: %.0f s measured per phase, %d bursts, %u cores; phases:%s%s%s\n",
      kWidth, kHeight, kFps, kKbps, o.seconds, speech.bursts, std::thread::hardware_concurrency(),
      o.two ? " two" : "", o.screen ? " screen" : "", o.three ? " three" : "");
  std::fflush(stdout);
  // Each phase on hosts of its own, one after the other; the next hosts'
  // veth pair waits for the last one's to go.
  const auto linkGone = [] {
    if (!waitUntil([] { return !LinkExists("meet0"); }, 20s, 50ms))
      std::fputs("meeting_bench: the last phase's veth pair stays\n", stderr);
  };
  bool failed = false;
  std::optional<Figures> two, three;
  std::vector<screenmeasure::Result> screen;
  if (o.two) {
    two = HoldMeeting(o, false, work.path() / "two", speech);
    failed |= !two;
  }
  if (o.screen) {
    linkGone();
    screen = ShareScreen(o, work.path() / "screen");
    failed |= screen.size() < 2 || !screen[1].found;
  }
  if (o.three) {
    linkGone();
    three = HoldMeeting(o, true, work.path() / "three", speech);
    failed |= !three;
  }
  if (two) PrintTwo(o, *two, speech.bursts);
  if (o.screen) PrintScreen(screen);
  if (three) PrintThree(o, *three, two ? &*two : nullptr);
  return failed ? 1 : 0;
}
