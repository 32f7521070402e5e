// The local recording through the real programs on two hosts
// (MeetingHosts.h): alice, whose microphone hears a 1 kHz tone, starts
// "开始录制" of "本地录制" in "录像(&R)" with xdotool and names the file in
// the save dialog; while it runs only its ".part" file grows; she stops it
// from the same menu after its question, and the file under its final name
// holds her camera as H.264 and her microphone as AAC at 16 kHz mono, read
// back with ffprobe. The screens go to build/artifacts/recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "MeetingScreens.h"
#include "RecordingProbe.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
namespace fs = std::filesystem;

namespace {

const std::string kCamera = "testsrc2=s=320x240:r=10";

class RecordingEndToEnd : public TwoHostTest {
 protected:
  std::vector<std::string> Tools() const override { return {"ffprobe"}; }
  void Configure() override { a.toneHz = 1000; }

  // "录像(&R)" > "本地录制" > its one enabled entry (开始录制 while idle,
  // 停止录制 while recording).
  void LocalRecordingEntry(const testx11::Window& w) {
    a.X("xdotool windowactivate --sync " + w.id + " key --delay 300 alt+r Down Right Return");
  }
};

TEST_F(RecordingEndToEnd, AliceRecordsHerCameraAndMicrophoneFromTheMenu) {
  const Windows w = StartAliceAndBob(TANDORA_PATH, kCamera);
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

  LocalRecordingEntry(*w.alice);
  const auto dialog = WaitForWindow(a, "另存为");
  ASSERT_TRUE(dialog) << "no save dialog";
  a.X("xdotool key --delay 100 ctrl+a BackSpace");
  a.X("xdotool type --delay 60 '" + file.string() + "'");
  Grab(a, "alice-save.png");
  a.X("xdotool key Return");

  // Recording: the temporary file grows, nothing under the final name.
  ASSERT_TRUE(waitUntil(
      [&] {
        std::error_code e;
        return fs::file_size(part, e) > 40'000 && !e;
      },
      60s, 200ms))
      << "the recording does not grow";
  EXPECT_FALSE(fs::exists(file));
  Grab(a, "alice-recording.png");
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitUntil([&] { return std::chrono::steady_clock::now() - started > 6s; }, 10s, 100ms));

  LocalRecordingEntry(*w.alice);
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
  EXPECT_GT(probe.duration, 6.0);
  EXPECT_TRUE(recordingtest::StrictlyIncreasing(probe.Stream("video")->pts));
  EXPECT_TRUE(recordingtest::StrictlyIncreasing(probe.Stream("audio")->pts));
  // The microphone's tone is in the sound.
  EXPECT_FALSE(recordingtest::BeepTimes(file.string(), 0.02).empty());
  Grab(a, "alice-stopped.png");
}

}  // namespace
