// The local recording through the real programs on two hosts
// (MeetingHosts.h): alice's lavfi camera flashes white for a quarter second
// every 2 s of its own clock, and a beep of the same length is played into
// her microphone's sink every 2 s of the test's. She starts "开始录制" of
// "本地录制" in "录像(&R)" with xdotool and names the file in the save
// dialog; while it runs only its ".part" file grows; after a minute she
// stops it from the same menu after its question. The file under its final
// name holds her camera as H.264 and her microphone as AAC at 16 kHz mono,
// read back with ffprobe; each beep keeps its distance to the flash before
// it within one frame over the minute. Meanwhile bob records alice's
// picture from its window's context menu ("录制远程视频", the save dialog,
// about 20 s, the same entry again): an ASF file with her picture and the
// room's sound, as long as the time recorded. The screens go to
// build/artifacts/recording.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>

#include "MediaDrivers.h"
#include "MeetingScreens.h"
#include "RecordingProbe.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
using namespace mediadrivers;
namespace fs = std::filesystem;

namespace {

const std::string kCamera =
    "color=c=0x404040:s=320x240:r=20,drawbox=x=0:y=0:w=iw:h=ih:c=white:t=fill:enable='lt(mod(t,2),0.25)'";
// bob's camera, plain blue: alice's grey picture is the only grey one at bob.
const std::string kBobCamera = "color=c=0x2040c0:s=320x240:r=20";
constexpr double kPeriod = 2.0;

// The box of the rows of `png` within `region` where `match` takes at
// least `perRow` pixels: a picture's rows, without a caption's stray
// pixels of the same colour above or below it.
Box RowsOf(const std::string& png, const Match& match, const Region& region, int perRow) {
  Box out;
  const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  for (int y = std::max(0, region.top); y <= std::min(image.height() - 1, region.bottom); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int left = INT_MAX, right = -1, count = 0;
    for (int x = std::max(0, region.left); x <= std::min(image.width() - 1, region.right); ++x)
      if (match(qRed(row[x]), qGreen(row[x]), qBlue(row[x]))) {
        ++count;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    if (count < perRow) continue;
    out.pixels += count;
    out.left = std::min(out.left, left);
    out.right = std::max(out.right, right);
    out.top = std::min(out.top, y);
    out.bottom = std::max(out.bottom, y);
  }
  return out;
}

class RecordingEndToEnd : public TwoHostTest {
 protected:
  std::vector<std::string> Tools() const override { return {"ffprobe", "ffmpeg", "paplay"}; }

  // bob's context menu on the small pane at (x, y), its screen grabbed to
  // `png`, then "录制远程视频": on a small pane the third entry from the
  // bottom (above "远程云台控制" and "单路视频全屏").
  void RemoteRecordingEntry(int x, int y, const std::string& png) {
    bob.X("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3 sleep 0.8");
    Grab(bob, png);
    bob.X("xdotool key --delay 100 Up Up Up Return");
  }
};

TEST_F(RecordingEndToEnd, AliceRecordsHerCameraAndMicrophoneFromTheMenu) {
  const Windows w = StartAliceAndBob(TANDORA_PATH, kCamera, {}, kBobCamera);
  ASSERT_TRUE(w.failure.empty()) << w.failure;
  const fs::path file = root.path() / "alice-local.mp4";
  const fs::path part = file.string() + ".part";

  // alice opens both members' audio and video for the room (the cells of
  // her member list): her camera runs, its picture in her local pane.
  a.X("xdotool windowactivate --sync " + w.alice->id);
  for (int row : {0, 1})
    for (int column : {1, 2}) Click(a, 128 + (column - 1) * 18, 391 + row * 20);
  const Match lit = [](int r, int g, int b) { return r + g + b > 150; };
  const Box local = WaitForBox(a, "alice-camera.png", lit, [](const Box& b) { return b.pixels > 5000; }, 40s,
                               {0, 64, 198, 210});
  ASSERT_GT(local.pixels, 5000) << "alice's camera does not show";

  // The beeps: 70 s of them, played into the microphone's sink.
  const fs::path beeps = root.path() / "beeps.wav";
  ASSERT_EQ(
      std::system(("ffmpeg -loglevel error -y -f lavfi -i "
                   "\"sine=frequency=1000:sample_rate=16000:duration=70,volume='if(lt(mod(t,2),0.25),0.8,0)'"
                   ":eval=frame\" -ac 1 '" +
                   beeps.string() + "'")
                      .c_str()),
      0);
  Child player;
  ASSERT_TRUE(
      player.Start({"paplay", "-d", "mic", beeps.string()}, a.netns, {{"PULSE_SERVER", a.pulseServer}}));

  LocalRecordingEntry(a, *w.alice);
  ASSERT_TRUE(SaveAs(a, file)) << "no save dialog";

  // Recording: the temporary file grows, nothing under the final name.
  ASSERT_TRUE(PartGrows(file, 40'000, 60s)) << "the recording does not grow";
  EXPECT_FALSE(fs::exists(file));
  Grab(a, "alice-recording.png");
  const auto started = std::chrono::steady_clock::now();

  // Meanwhile bob records alice's picture from its window's context menu:
  // her grey picture on one of his small panes (the right column).
  const Match grey = [](int r, int g, int b) {
    return std::abs(r - 64) + std::abs(g - 64) + std::abs(b - 64) < 30;
  };
  Box aliceAtBob;
  waitUntil(
      [&] {
        aliceAtBob = RowsOf(Grab(bob, "bob-alice-video.png"), grey, {1600, 40, 1919, 870}, 150);
        return aliceAtBob.pixels > 5000;
      },
      40s, 300ms);
  ASSERT_GT(aliceAtBob.pixels, 5000) << "alice's picture does not show at bob: " << aliceAtBob.Text();
  const int atX = int(aliceAtBob.CentreX()), atY = int(aliceAtBob.CentreY());
  const fs::path remote = root.path() / "bob-remote.wmv";
  const fs::path remotePart = remote.string() + ".part";
  bob.X("xdotool windowactivate --sync " + w.bob->id);
  RemoteRecordingEntry(atX, atY, "bob-remote-menu.png");
  ASSERT_TRUE(SaveAs(bob, remote)) << "no save dialog at bob";
  // The file's times count from the start (its pictures from the first key
  // frame on): the time recorded runs from the dialog's answer to the stop.
  const auto remoteStarted = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitUntil([&] { return fs::exists(remotePart); }, 10s, 50ms))
      << "bob's recording does not start";
  EXPECT_FALSE(fs::exists(remote));
  ASSERT_TRUE(waitUntil([&] { return std::chrono::steady_clock::now() - remoteStarted > 20s; }, 25s, 100ms));
  // The same entry, ticked now, stops it.
  RemoteRecordingEntry(atX, atY, "bob-remote-recording.png");
  const double recorded =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - remoteStarted).count();
  ASSERT_TRUE(waitUntil([&] { return fs::exists(remote); }, 20s, 100ms)) << "bob's recording is not closed";
  EXPECT_FALSE(fs::exists(remotePart));
  const auto remoteProbe = recordingtest::ProbeFile(remote.string());
  ASSERT_TRUE(remoteProbe.ok);
  EXPECT_EQ(remoteProbe.format, "asf");
  ASSERT_TRUE(remoteProbe.Stream("video") && remoteProbe.Stream("audio"));
  EXPECT_EQ(remoteProbe.Stream("audio")->codec, "aac");
  std::printf("bob's remote recording: %s %s + %s, %.2f s in the file for %.2f s recorded\n",
              remoteProbe.format.c_str(), remoteProbe.Stream("video")->codec.c_str(),
              remoteProbe.Stream("audio")->codec.c_str(), remoteProbe.duration, recorded);
  EXPECT_NEAR(remoteProbe.duration, recorded, recorded * 0.1);
  EXPECT_TRUE(recordingtest::StrictlyIncreasing(remoteProbe.Stream("video")->pts));
  EXPECT_TRUE(recordingtest::StrictlyIncreasing(remoteProbe.Stream("audio")->pts));
  // alice's flashes in the picture and her beeps in the room's sound.
  EXPECT_GE(recordingtest::FlashTimes(remote.string(), 150).size(), 7u);
  EXPECT_GE(recordingtest::BeepTimes(remote.string(), 0.05).size(), 7u);

  ASSERT_TRUE(waitUntil([&] { return std::chrono::steady_clock::now() - started > 60s; }, 70s, 100ms));

  LocalRecordingEntry(a, *w.alice);
  ASSERT_TRUE(AnswerYes(a)) << "no question before the stop";
  ASSERT_TRUE(waitUntil([&] { return fs::exists(file); }, 20s, 100ms));
  EXPECT_FALSE(fs::exists(part));

  const auto probe = recordingtest::ProbeFile(file.string());
  ASSERT_TRUE(probe.ok);
  ASSERT_TRUE(probe.Stream("video") && probe.Stream("audio"));
  EXPECT_EQ(probe.Stream("video")->codec, "h264");
  EXPECT_EQ(probe.Stream("audio")->codec, "aac");
  EXPECT_EQ(probe.Stream("audio")->sampleRate, 16000);
  EXPECT_EQ(probe.Stream("audio")->channels, 1);
  EXPECT_GT(probe.duration, 60.0);
  EXPECT_TRUE(recordingtest::StrictlyIncreasing(probe.Stream("video")->pts));
  EXPECT_TRUE(recordingtest::StrictlyIncreasing(probe.Stream("audio")->pts));
  Grab(a, "alice-stopped.png");
  player.Kill();

  // Sync: the beep's distance to the flash before it stays the same.
  const auto flashes = recordingtest::FlashTimes(file.string(), 150);
  const auto heard = recordingtest::BeepTimes(file.string(), 0.05);
  ASSERT_GE(flashes.size(), 25u);
  ASSERT_GE(heard.size(), 25u);
  std::vector<double> offsets;
  for (double beep : heard) {
    double before = -1;
    for (double flash : flashes)
      if (flash <= beep) before = flash;
    if (before >= 0) offsets.push_back(std::fmod(beep - before, kPeriod));
  }
  ASSERT_GE(offsets.size(), 20u);
  // Distances near the period's end and its start are one distance.
  const auto [lo, hi] = std::minmax_element(offsets.begin(), offsets.end());
  if (*hi - *lo > kPeriod / 2)
    for (double& o : offsets)
      if (o < kPeriod / 2) o += kPeriod;
  const double frame = probe.duration / double(probe.Stream("video")->pts.size());
  // A picture is taken by the send thread up to a frame or two after its
  // capture, more on a loaded machine: the distances stay within 0.2 s (a
  // flash and its beep still overlap); the drift (the first eight against
  // the last eight) stays below one frame.
  auto mean = [](auto begin, auto end) { return std::accumulate(begin, end, 0.0) / double(end - begin); };
  const double first = mean(offsets.begin(), offsets.begin() + 8),
               last = mean(offsets.end() - 8, offsets.end());
  const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
  std::printf("beep after flash: %.3f .. %.3f s over %zu beeps, first %.3f, last %.3f, a frame %.3f s\n",
              *low, *high, offsets.size(), first, last, frame);
  EXPECT_LT(*high - *low, 0.2);
  EXPECT_LT(std::abs(last - first), frame);

  // alice plays it back in "回放本地录像" (the menu's fifth entry): the
  // recording's grey picture fills the player.
  a.X("xdotool windowactivate --sync " + w.alice->id + " key --delay 300 alt+r Down Down Down Down Return");
  ASSERT_TRUE(WaitForWindow(a, "回放本地录像")) << "no file dialog";
  a.X("xdotool key --delay 100 ctrl+a BackSpace");
  a.X("xdotool type --delay 60 '" + file.string() + "'");
  a.X("xdotool key Return");
  const auto playback = WaitForWindow(a, "回放录像");
  ASSERT_TRUE(playback) << "no player";
  const Place at = PlaceOf(a, *playback);
  const Box shown = WaitForBox(a, "alice-playback.png", grey,
                               [&](const Box& b) { return b.pixels > at.width * at.height / 3; }, 20s,
                               {at.x, at.y, at.x + at.width - 1, at.y + at.height - 1});
  EXPECT_GT(shown.pixels, at.width * at.height / 3) << "the player shows no recording: " << shown.Text();
}

}  // namespace
