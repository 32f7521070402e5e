// Glass-to-glass latency and the sender's CPU of camera video at 720p30
// through a real DIZ on loopback, in a network namespace of its own (needs
// root). The publisher runs in a process of its own (this program with
// --publish): the lavfi camera through the capture graph, the capture time
// written at intake as 64 black and white blocks into the picture's top
// rows, encoded by the camera engine and sent. The viewer (this process)
// decodes each record by PushVideoPacket into a surface that reads the
// blocks back when the picture is presented. Next to it the ffmpeg command
// line encodes the same lavfi input with the same codec settings and
// threads (-re), and the CPU of both is compared. The viewer's CPU is this
// process's while the publisher runs.
//   video_bench [--seconds S] [--width W --height H --fps F --kbps K]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VideoMember.h"
#include "client/media/video/EncoderSettings.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

extern char** environ;

using namespace testclient;
using namespace videotest;
using namespace std::chrono_literals;

namespace {

constexpr int kBlock = 16;  // a bit of the time code is a 16 x 16 block
constexpr int kBits = 64;

int64_t nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void writeCode(uint8_t* bgr, int width, int64_t value) {
  for (int bit = 0; bit < kBits && (bit + 1) * kBlock <= width; ++bit) {
    const uint8_t v = (uint64_t(value) >> bit & 1) ? 255 : 0;
    for (int y = 0; y < kBlock; ++y)
      std::memset(bgr + (size_t(y) * width + size_t(bit) * kBlock) * 3, v, kBlock * 3);
  }
}

int64_t readCode(const uint8_t* bgrx, int width) {
  uint64_t value = 0;
  for (int bit = 0; bit < kBits && (bit + 1) * kBlock <= width; ++bit) {
    const uint8_t* px = bgrx + (size_t(kBlock / 2) * width + size_t(bit) * kBlock + kBlock / 2) * 4;
    if (px[1] > 128) value |= uint64_t(1) << bit;
  }
  return int64_t(value);
}

// The viewer's window: takes the latency of each picture as it is shown.
class TimingSurface : public render::VideoSurface {
 public:
  bool IsAlive() const override { return true; }
  render::Size GetSize() const override { return {1280, 720}; }
  std::string GetTitle() const override { return {}; }
  void Recreate(int, int) override {}
  bool Present(const uint8_t* bgrx, int width, int) override {
    const int64_t captured = readCode(bgrx, width), now = nowUs();
    std::lock_guard g(lock);
    if (captured > 0 && captured <= now && now - captured < 10'000'000) {
      latencyUs.push_back(now - captured);
      pictures.insert(captured);
    } else
      ++unreadable;
    return true;
  }
  std::mutex lock;
  std::vector<int64_t> latencyUs;
  std::set<int64_t> pictures;  // the capture times seen: a picture sent twice counts once
  int unreadable = 0;
};

struct Options {
  double seconds = 10;
  int width = 1280, height = 720, fps = 30, kbps = 1500;
};

double cpuSecondsOf(const rusage& r) {
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

int publish(const Options& o) {
  FakeHost host;
  RoomMember alice;
  if (!alice.Join("alice", "a1", "1")) return 2;
  VideoPublisher camera("alice", &host);
  camera.keepSources = false;
  camera.Engine().Grabber().SetIntakeHook(
      [](uint8_t* bgr, int w, int, int64_t captureUs) { writeCode(bgr, w, captureUs); });
  if (!camera.OpenCamera(o.width, o.height, o.fps, o.kbps * 1000)) return 3;
  // A second of probes lets the viewer subscribe; then the measured run.
  for (int i = 0; i < 10; ++i) {
    camera.SendProbe(alice);
    std::this_thread::sleep_for(100ms);
  }
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  const auto period = std::chrono::microseconds(1000000 / o.fps);
  auto next = start;
  int sent = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(o.seconds)) {
    std::this_thread::sleep_until(next += period);
    sent += camera.SendFrame(alice) ? 1 : 0;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  getrusage(RUSAGE_SELF, &after);
  std::printf("%f %f %d\n", cpuSecondsOf(after) - cpuSecondsOf(before), wall, sent);
  std::fflush(stdout);
  std::this_thread::sleep_for(1s);  // the last records drain
  return 0;
}

pid_t spawn(std::vector<std::string> args, const std::string& out) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

int64_t percentile(std::vector<int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  bool publisher = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&] { return i + 1 < argc ? std::atof(argv[++i]) : 0.0; };
    if (a == "--publish")
      publisher = true;
    else if (a == "--seconds")
      o.seconds = value();
    else if (a == "--width")
      o.width = int(value());
    else if (a == "--height")
      o.height = int(value());
    else if (a == "--fps")
      o.fps = int(value());
    else if (a == "--kbps")
      o.kbps = int(value());
  }
  ::setenv(capture::kTestCameraVariable, "testsrc2", 1);
  if (publisher) return publish(o);

  if (!EnterOwnNetworkNamespace()) {
    std::fputs("video_bench: needs a network namespace of its own (run as root)\n", stderr);
    return 1;
  }
  testsupport::TempDir dir;
  TestRoom room;
  room.roomId = 1;
  room.name = "Bench";
  std::string error;
  if (!MakeTestDatabase(dir.path(), "adminpw", {{"alice", "a1"}, {"bob", "b1"}}, {room}, &error)) {
    std::fprintf(stderr, "video_bench: %s\n", error.c_str());
    return 1;
  }
  WriteSettings(dir.path(), {{"PassWordValidate", "1"}});
  std::filesystem::current_path(dir.path());
  ServerProcess server;
  if (!server.Start(dir.path()) || !server.WaitListening()) {
    std::fputs("video_bench: the server did not start\n", stderr);
    return 1;
  }
  std::vector<std::string> args = {"/proc/self/exe", "--publish",
                                   "--seconds",      std::to_string(o.seconds),
                                   "--width",        std::to_string(o.width),
                                   "--height",       std::to_string(o.height),
                                   "--fps",          std::to_string(o.fps),
                                   "--kbps",         std::to_string(o.kbps)};
  args[0] = std::filesystem::read_symlink("/proc/self/exe").string();

  FakeHost host;
  RoomMember bob;
  if (!bob.Join("bob", "b1", "1")) {
    std::fputs("video_bench: the viewer could not join\n", stderr);
    return 1;
  }
  const std::string publisherOut = (dir / "publisher.txt").string();
  // The viewer's own cost: this process while the publisher runs (the main
  // thread only waits).
  rusage viewerBefore{}, viewerAfter{};
  getrusage(RUSAGE_SELF, &viewerBefore);
  const auto viewerStart = std::chrono::steady_clock::now();
  const pid_t pid = spawn(args, publisherOut);
  TimingSurface timing;
  VideoViewer viewer(&host, {o.width, o.height});
  viewer.engine.Renderer().SetWindow(&timing);
  if (!viewer.Subscribe(bob, "alice", [] {})) {
    std::fputs("video_bench: no record of the publisher arrived\n", stderr);
    ::kill(pid, SIGKILL);
    return 1;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  getrusage(RUSAGE_SELF, &viewerAfter);
  const double viewerWall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - viewerStart).count();
  const double viewerCpu = cpuSecondsOf(viewerAfter) - cpuSecondsOf(viewerBefore);
  double cpu = 0, wall = 0;
  int sent = 0;
  std::istringstream(testsupport::readFile(publisherOut)) >> cpu >> wall >> sent;
  if (wall <= 0) {
    std::fprintf(stderr, "video_bench: the publisher failed (status %d)\n", status);
    return 1;
  }

  // The peer: the same input, codec settings and threads on the command line.
  const Quantisers q = CameraQuantisers(o.width, 0);
  const std::string ffOut = (dir / "ffmpeg.txt").string();
  const std::string input = "testsrc2=size=" + std::to_string(o.width) + "x" + std::to_string(o.height) +
                            ":rate=" + std::to_string(o.fps) + ",format=bgr24";
  const pid_t ff = spawn({"ffmpeg",
                          "-nostdin",
                          "-hide_banner",
                          "-loglevel",
                          "error",
                          "-re",
                          "-f",
                          "lavfi",
                          "-i",
                          input,
                          "-t",
                          std::to_string(o.seconds),
                          "-c:v",
                          "libx264",
                          "-preset",
                          "superfast",
                          "-tune",
                          "zerolatency",
                          "-g",
                          std::to_string(o.fps),
                          "-bf",
                          "0",
                          "-qmin",
                          std::to_string(q.qmin),
                          "-qmax",
                          std::to_string(q.qmax),
                          "-b:v",
                          std::to_string(o.kbps) + "k",
                          "-threads",
                          std::to_string(EncoderThreads(o.width, o.height)),
                          "-pix_fmt",
                          "yuv420p",
                          "-f",
                          "null",
                          "-"},
                         ffOut);
  const auto ffStart = std::chrono::steady_clock::now();
  rusage ffUsage{};
  int ffStatus = 0;
  if (ff > 0) wait4(ff, &ffStatus, 0, &ffUsage);
  const double ffWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - ffStart).count();
  const double ffCpu = ff > 0 ? cpuSecondsOf(ffUsage) : 0;

  std::vector<int64_t> lat;
  int unreadable;
  size_t distinct;
  {
    std::lock_guard g(timing.lock);
    lat = timing.latencyUs;
    unreadable = timing.unreadable;
    distinct = timing.pictures.size();
  }
  std::printf("video at %dx%d, %d fps, %d kbit/s, x264 threads %d, %.0f s\n", o.width, o.height, o.fps,
              o.kbps, EncoderThreads(o.width, o.height), o.seconds);
  std::printf("| measure | Tandora | ffmpeg | ratio |\n|---|---|---|---|\n");
  std::printf("| glass-to-glass p50 (ms) | %.1f | | |\n", percentile(lat, 0.5) / 1000.0);
  std::printf("| glass-to-glass p95 (ms) | %.1f | | |\n", percentile(lat, 0.95) / 1000.0);
  std::printf("| glass-to-glass max (ms) | %.1f | | |\n",
              lat.empty() ? 0.0 : *std::max_element(lat.begin(), lat.end()) / 1000.0);
  std::printf("| frames sent / shown / unreadable | %d / %zu / %d | | |\n", sent, lat.size(), unreadable);
  std::printf("| distinct camera pictures shown | %zu | | |\n", distinct);
  std::printf("| sender CPU, capture to send (cores) | %.3f | %.3f | %.2f |\n", cpu / wall, ffCpu / ffWall,
              ffCpu > 0 ? (cpu / wall) / (ffCpu / ffWall) : 0.0);
  std::printf("| viewer CPU, receive to present (cores) | %.3f | | |\n", viewerCpu / viewerWall);
  const bool ok = !lat.empty() && percentile(lat, 0.5) <= 100000 && cpu / wall <= 0.5;
  std::printf("aims (p50 <= 100 ms, sender <= 0.5 core): %s\n", ok ? "met" : "not met");
  return 0;
}
