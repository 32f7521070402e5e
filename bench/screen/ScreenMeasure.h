// Screen sharing measured from the screens, for bench/screen and
// bench/meeting. On host A a 640 x 360 window of the bench's own, framed in
// magenta, shows the wall clock's milliseconds (16 bits, each a block over
// its complement) anew for every picture, beside the static text of A's
// other windows; B's screen is read back every 2 ms, and each new code
// gives now minus its time. Two ways to carry A's 1920 x 1080 screen to B:
//  - Tandora: alice (chairman, on A) shares her screen with her member
//    list's screen cell, bob (on B) watches it in his screen-share view;
//  - the plain peer: ffmpeg's x11grab of A's screen through libx264 (the
//    same frame rate, quantiser, GOP, preset and threads as the sharer's
//    encoder) as MPEG-TS over UDP through the veth pair to ffplay on B.
// Each gives pictures per second and glass-to-glass p50/p95, the sender's
// CPU (alice's Tandora, or ffmpeg) and the bytes per second on the veth
// pair towards B.
#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/media/video/EncoderSettings.h"
#include "support/MeetingHosts.h"
#include "support/RootScreen.h"
#include "support/TestSupport.h"

namespace screenmeasure {

using namespace std::chrono_literals;

inline constexpr int kFps = 15, kQuality = 3;
inline constexpr int kX = 200, kY = 300, kW = 640, kH = 360;  // the changing region on A
inline constexpr int kBits = 16, kFrame = 12;

inline int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

inline double CpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// The program itself under its launcher (the clients run under a shell
// script that gives them a session bus): the first process below `pid`
// whose name is `name`, else `pid`.
inline pid_t ProgramUnder(pid_t pid, const std::string& name) {
  std::vector<pid_t> look{pid};
  for (size_t i = 0; i < look.size() && i < 64; ++i) {
    std::string comm = testsupport::readFile("/proc/" + std::to_string(look[i]) + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) return look[i];
    std::error_code ec;
    for (const auto& t :
         std::filesystem::directory_iterator("/proc/" + std::to_string(look[i]) + "/task", ec)) {
      std::istringstream children(testsupport::readFile(t.path() / "children"));
      for (pid_t child = 0; children >> child;) look.push_back(child);
    }
  }
  return pid;
}

// Bytes sent on this namespace's `link` (its line of /proc/self/net/dev).
inline long long TxBytes(const std::string& link) {
  std::ifstream in("/proc/self/net/dev");
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of(' '));
    if (name != link) continue;
    std::istringstream fields(line.substr(colon + 1));
    long long v = 0;
    for (int i = 0; i <= 8 && fields >> v; ++i) {
      if (i == 8) return v;
    }
  }
  return 0;
}

// The changing region: a window of A's display painted with the code.
class CodeWindow {
 public:
  explicit CodeWindow(const std::string& display) {
    m_c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(m_c)) return;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    m_window = xcb_generate_id(m_c);
    const uint32_t values[] = {s->black_pixel, 1};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, s->root, kX, kY, kW, kH, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    for (uint32_t colour : {0xFFFFFFu, 0x000000u, 0xFF00FFu}) {
      const xcb_gcontext_t gc = xcb_generate_id(m_c);
      xcb_create_gc(m_c, gc, m_window, XCB_GC_FOREGROUND, &colour);
      m_gc.push_back(gc);
    }
    xcb_map_window(m_c, m_window);
    xcb_flush(m_c);
  }
  ~CodeWindow() {
    if (m_c) xcb_disconnect(m_c);
  }
  CodeWindow(const CodeWindow&) = delete;
  CodeWindow& operator=(const CodeWindow&) = delete;
  bool Ok() const { return m_window != 0; }
  // The milliseconds now as 16 blocks over their complements, in the frame.
  void Paint(int value) {
    if (!Ok()) return;
    const xcb_rectangle_t frame[] = {
        {0, 0, kW, kFrame}, {0, kH - kFrame, kW, kFrame}, {0, 0, kFrame, kH}, {kW - kFrame, 0, kFrame, kH}};
    xcb_poly_fill_rectangle(m_c, m_window, m_gc[2], 4, frame);
    const int bw = (kW - 2 * kFrame) / kBits, bh = (kH - 2 * kFrame) / 2;
    for (int bit = 0; bit < kBits; ++bit) {
      const bool one = (value >> bit) & 1;
      const xcb_rectangle_t upper{int16_t(kFrame + bit * bw), int16_t(kFrame), uint16_t(bw), uint16_t(bh)};
      const xcb_rectangle_t lower{int16_t(kFrame + bit * bw), int16_t(kFrame + bh), uint16_t(bw),
                                  uint16_t(bh)};
      xcb_poly_fill_rectangle(m_c, m_window, m_gc[one ? 0 : 1], 1, &upper);
      xcb_poly_fill_rectangle(m_c, m_window, m_gc[one ? 1 : 0], 1, &lower);
    }
    xcb_flush(m_c);
  }

 private:
  xcb_connection_t* m_c = nullptr;
  xcb_window_t m_window = 0;
  std::vector<xcb_gcontext_t> m_gc;
};

using Screen = testsupport::RootScreen;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The region's magenta frame on B's screen.
inline std::optional<Rect> FindRegion(Screen& screen) {
  std::vector<uint8_t> px;
  if (!screen.Read(0, 0, 1920, 1080, px)) return std::nullopt;
  int x0 = 1920, y0 = 1080, x1 = -1, y1 = -1;
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      const uint8_t* p = &px[(size_t(y) * 1920 + size_t(x)) * 4];
      if (p[2] > 180 && p[1] < 90 && p[0] > 180)
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  if (x1 - x0 < kW / 8 || y1 - y0 < kH / 8) return std::nullopt;
  return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

inline std::optional<int> ReadCode(Screen& screen, const Rect& r, std::vector<uint8_t>& px) {
  if (!screen.Read(r.x, r.y, r.w, r.h, px)) return std::nullopt;
  const double sx = double(r.w) / kW, sy = double(r.h) / kH;
  const int bw = (kW - 2 * kFrame) / kBits, bh = (kH - 2 * kFrame) / 2;
  auto green = [&](double x, double y) {
    const int ix = std::clamp(int(x * sx), 1, r.w - 2), iy = std::clamp(int(y * sy), 1, r.h - 2);
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) sum += px[(size_t(iy + dy) * size_t(r.w) + size_t(ix + dx)) * 4 + 1];
    return sum / 9;
  };
  int value = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    const double cx = kFrame + (bit + 0.5) * bw;
    const int a = green(cx, kFrame + bh * 0.5), b = green(cx, kFrame + bh * 1.5);
    if (std::abs(a - b) < 100) return std::nullopt;
    if (a > b) value |= 1 << bit;
  }
  return value;
}

struct Result {
  std::string name;
  double fps = 0, p50 = 0, p95 = 0, cpu = 0, bytesPerSecond = 0;  // cpu: percent of one core
  int pictures = 0;
  bool found = false;
};

// Paints on A and reads on B for `seconds`; `sender` is the process whose
// CPU counts.
inline Result Measure(const std::string& name, meetinghosts::Host& a, meetinghosts::Host& b, pid_t sender,
                      int seconds) {
  Result out;
  out.name = name;
  CodeWindow window(a.display);
  Screen screen(b.display);
  std::atomic<bool> stop{false};
  std::thread painter([&] {
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
      window.Paint(int(WallMs() & 0xFFFF));
      next += std::chrono::milliseconds(1000 / 30);
      std::this_thread::sleep_until(next);
    }
  });
  std::optional<Rect> region;
  for (int i = 0; i < 150 && !region; ++i) {
    region = FindRegion(screen);
    if (!region) std::this_thread::sleep_for(200ms);
  }
  if (region) {
    out.found = true;
    const double cpu0 = sender > 0 ? CpuSecondsOf(sender) : 0;
    const long long bytes0 = TxBytes("meet0");
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> ages;
    std::optional<int> last;
    std::vector<uint8_t> px;
    int reads = 0, unreadable = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
      const std::optional<int> code = ReadCode(screen, *region, px);
      const int64_t now = WallMs();
      ++reads;
      if (!code) ++unreadable;
      if (code && code != last) {
        last = code;
        const int64_t age = ((now - *code) % 65536 + 65536) % 65536;
        if (age < 10000) ages.push_back(double(age));
      }
      std::this_thread::sleep_for(2ms);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(ages.begin(), ages.end());
    out.pictures = int(ages.size());
    out.fps = ages.size() / wall;
    if (!ages.empty()) {
      out.p50 = ages[ages.size() / 2];
      out.p95 = ages[std::min(ages.size() - 1, ages.size() * 95 / 100)];
    }
    out.cpu = sender > 0 ? (CpuSecondsOf(sender) - cpu0) / wall * 100 : 0;
    out.bytesPerSecond = (TxBytes("meet0") - bytes0) / wall;
    std::fprintf(stderr, "%s: region %d,%d %dx%d, %d reads, %d unreadable, %zu new codes\n", name.c_str(),
                 region->x, region->y, region->w, region->h, reads, unreadable, ages.size());
  }
  stop = true;
  painter.join();
  return out;
}

// B's screen grabbed to `png` with the program at `grabPath`.
inline void GrabB(const meetinghosts::TwoHosts& hosts, const std::string& grabPath, const std::string& png) {
  if (std::system(("DISPLAY=" + hosts.b.display + " " + grabPath + " '" + png + "' 2>/dev/null").c_str()) !=
      0)
    std::fprintf(stderr, "no picture of B's screen for %s\n", png.c_str());
}

// The plain peer, while no Tandora runs: x11grab + libx264 on A to ffplay
// on B for `seconds`; B's screen left in `png`.
inline Result MeasurePlainPeer(meetinghosts::TwoHosts& hosts, int seconds, const std::string& grabPath,
                               const std::string& png) {
  using meetinghosts::Child;
  const int quantiser = ScreenQuantiser(kQuality, kFps, 1920).value_or(26);
  const int threads = EncoderThreads(1920, 1080);
  Child player, grabber;
  player.Start({"ffplay", "-loglevel", "error", "-fflags", "nobuffer", "-flags", "low_delay", "-framedrop",
                "-x", "1280", "-y", "720", "-left", "0", "-top", "0", "-noborder",
                "udp://" + meetinghosts::kClientAddress + ":5600?fifo_size=1000000&overrun_nonfatal=1"},
               hosts.b.netns, hosts.b.Env());
  std::this_thread::sleep_for(500ms);  // ffplay listens before the first packet
  grabber.Start({"ffmpeg",
                 "-loglevel",
                 "error",
                 "-f",
                 "x11grab",
                 "-framerate",
                 std::to_string(kFps),
                 "-video_size",
                 "1920x1080",
                 "-i",
                 hosts.a.display,
                 "-c:v",
                 "libx264",
                 "-preset",
                 "superfast",
                 "-tune",
                 "zerolatency",
                 "-g",
                 std::to_string(4 * kFps),
                 "-bf",
                 "0",
                 "-qmin",
                 std::to_string(quantiser),
                 "-qmax",
                 std::to_string(quantiser),
                 "-threads",
                 std::to_string(threads),
                 "-pix_fmt",
                 "yuv420p",
                 "-f",
                 "mpegts",
                 "udp://" + meetinghosts::kClientAddress + ":5600?pkt_size=1316"},
                -1, hosts.a.Env());
  Result r = Measure("ffmpeg x11grab + libx264", hosts.a, hosts.b, grabber.Pid(), seconds);
  GrabB(hosts, grabPath, png);
  grabber.Stop(SIGINT);
  player.Stop();
  return r;
}

// Tandora: alice (chairman) and bob start with a grey camera each and the
// sharer's frame rate and quality, alice shares her screen with her own
// row's screen cell, and bob watches for `seconds`; B's screen left in
// `png`. nullopt when the clients did not start.
inline std::optional<Result> MeasureSharing(meetinghosts::TwoHosts& hosts, const std::string& tandoraPath,
                                            int seconds, const std::string& grabPath,
                                            const std::string& png) {
  hosts.a.WriteClientSettings(
      {{"screenFps", std::to_string(kFps)}, {"screenQuality", std::to_string(kQuality)}});
  const std::string camera = "color=c=gray:s=320x240:r=5";
  const bool started = hosts.StartAlice(tandoraPath, camera) && hosts.a.MainWindow() &&
                       hosts.StartBob(tandoraPath, camera) && hosts.b.MainWindow();
  if (!started) return std::nullopt;
  testsupport::waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms);
  if (auto w = hosts.a.MainWindow()) hosts.a.X("xdotool windowactivate --sync " + w->id);
  // Her own row is the second (the newest member is listed first).
  hosts.a.X("xdotool mousemove " + std::to_string(128 + 3 * 18) + " 411 click 1");
  // The sender's CPU is the program's, not its launcher's.
  const pid_t alice = ProgramUnder(hosts.alice.Pid(), "Tandora");
  Result r = Measure("Tandora (alice to bob through the DIZ)", hosts.a, hosts.b, alice, seconds);
  GrabB(hosts, grabPath, png);
  return r;
}

}  // namespace screenmeasure
