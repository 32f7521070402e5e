// Screen sharing through the real programs, beside a plain x11grab and
// libx264 stream of the same screen (ScreenMeasure.h). Two hosts as
// bench/meeting's (host A this process's network namespace, host B joined
// by a veth pair, each with its own 1920 x 1080 Xvfb); on A a window of
// the bench's own shows a time code anew for every picture. In turn, for
// the measured seconds, ffmpeg's x11grab + libx264 to ffplay, then alice's
// Tandora sharing her screen to bob's: pictures per second and
// glass-to-glass p50/p95 at B, the sender's CPU and the bytes per second
// towards B; then the ratios. Needs root.
//   screen_bench [--seconds S] [--smoke]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScreenMeasure.h"
#include "support/BuildPath.h"
#include "support/MeetingHosts.h"

using namespace meetinghosts;
using screenmeasure::Result;

int main(int argc, char** argv) {
  int seconds = 20;
  bool smoke = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::max(1, std::atoi(argv[++i]));
    if (a == "--smoke") smoke = true;
  }
  if (smoke) seconds = 3;
  if (::geteuid() != 0 || !testclient::EnterOwnNetworkNamespace()) {
    std::fprintf(stderr, "screen_bench: needs root (a network namespace of its own)\n");
    return 2;
  }
  testsupport::TempDir root;
  TwoHosts hosts;
  if (const std::string error = hosts.Start(root.path()); !error.empty()) {
    std::fprintf(stderr, "screen_bench: %s\n", error.c_str());
    return 1;
  }
  const std::string artifacts = ARTIFACT_DIR;
  std::vector<Result> results;
  // ffmpeg first, while no Tandora runs.
  results.push_back(
      screenmeasure::MeasurePlainPeer(hosts, seconds, GRAB_PATH, artifacts + "/ffplay-bench.png"));
  if (auto r = screenmeasure::MeasureSharing(hosts, TANDORA_PATH, seconds, GRAB_PATH,
                                             artifacts + "/bob-bench.png"))
    results.push_back(*r);
  else
    std::fprintf(stderr, "screen_bench: the clients did not start\n");
  hosts.Stop();

  std::printf("\nScreen sharing, 1920x1080 at %d fps, quantiser %d, %d encoder threads, %d s each\n",
              screenmeasure::kFps,
              ScreenQuantiser(screenmeasure::kQuality, screenmeasure::kFps, 1920).value_or(26),
              EncoderThreads(1920, 1080), seconds);
  std::printf(
      "| path | pictures/s | glass-to-glass p50 ms | p95 ms | sender CPU %% | bytes/s "
      "|\n|---|---|---|---|---|---|\n");
  for (const Result& r : results)
    if (r.found)
      std::printf("| %s | %.1f | %.0f | %.0f | %.1f | %.0f |\n", r.name.c_str(), r.fps, r.p50, r.p95, r.cpu,
                  r.bytesPerSecond);
    else
      std::printf("| %s | region not found at B | | | | |\n", r.name.c_str());
  if (results.size() == 2 && results[0].found && results[1].found && results[0].fps > 0 &&
      results[0].p50 > 0 && results[0].cpu > 0 && results[0].bytesPerSecond > 0)
    std::printf("| Tandora / ffmpeg | %.2f | %.2f | %.2f | %.2f | %.2f |\n", results[1].fps / results[0].fps,
                results[1].p50 / results[0].p50, results[1].p95 / std::max(1.0, results[0].p95),
                results[1].cpu / results[0].cpu, results[1].bytesPerSecond / results[0].bytesPerSecond);
  const bool ok = results.size() == 2 && results[1].found;
  return smoke || ok ? 0 : 1;
}
