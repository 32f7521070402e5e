// The recordings of the media engine: the file names, the stamps and the
// pacing of the pictures, the AAC sample buffer, the containers, and every
// file read back (ffprobe for streams and packets, decoding for the
// picture/sound sync). The engine runs on a clock of the test's own, so a
// minute of recording takes the time of its encoding.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RecordingProbe.h"
#include "VideoTestSupport.h"
#include "client/media/video/CMediaEngine.h"
#include "client/media/video/RecordingNames.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using recordingtest::Probe;
using recordingtest::ProbeFile;
using recordingtest::StrictlyIncreasing;

namespace {

std::atomic<int64_t> g_now{1'000'000'000};
int64_t testClock() { return g_now.load(); }

constexpr int kWidth = 320, kHeight = 240, kRate = 25;
constexpr int64_t kFrameUs = 1'000'000 / kRate, kBlockUs = 60'000;

std::vector<uint8_t> picture(uint8_t value) {
  return std::vector<uint8_t>(size_t(kWidth) * kHeight * 3, value);
}

// An engine with the camera encoder and a fake clock; Feed drives camera
// frames (every 40 ms) and microphone blocks (every 60 ms) in time order.
struct Recording {
  videotest::FakeHost host;
  CMediaEngine engine{&host, "software"};
  std::vector<uint8_t> out = std::vector<uint8_t>(1 << 20);
  int64_t nextFrame = 0, nextBlock = 0;
  int frames = 0;

  explicit Recording(bool screen = false) {
    engine.SetClockForTesting(&testClock);
    if (screen)
      EXPECT_TRUE(engine.OpenScreenEncoder(kWidth, kHeight, "H264", 300000, kRate, 0));
    else
      EXPECT_TRUE(engine.OpenCameraEncoder(kWidth, kHeight, "H264", 300000, kRate, 0, false));
    EXPECT_TRUE(engine.OpenAacEncoder());
  }
  bool Start(const std::string& path, bool screen = false) {
    const bool ok = screen ? engine.StartScreenRecording(path) : engine.StartLocalRecording(path);
    if (ok) engine.SetOwnRecording(true);
    nextFrame = nextBlock = g_now.load();
    nextBlock += kBlockUs;  // a block comes when its 60 ms were heard
    return ok;
  }
  // `bright(t)`: whether the scene at clock time t flashes (picture white,
  // a 1 kHz beep in the microphone).
  template <class Bright>
  void Feed(int64_t durationUs, Bright&& bright, bool screen = false) {
    const int64_t end = g_now.load() + durationUs;
    std::vector<int16_t> block(960);
    while (true) {
      const int64_t t = std::min(nextFrame, nextBlock);
      if (t > end) break;
      g_now.store(t);
      if (t == nextFrame) {
        auto bgr = picture(bright(t) ? 255 : 40);
        int key = 0;
        if (screen)
          engine.EncodeScreenFrame(out.data(), int(out.size()), bgr.data(), &key);
        else
          engine.EncodeCameraFrame(out.data(), int(out.size()), bgr.data(), &key, false);
        ++frames;
        nextFrame += kFrameUs;
      }
      if (t == nextBlock) {
        for (int j = 0; j < 960; ++j) {
          const int64_t heard = t - kBlockUs + int64_t(j) * 1'000'000 / 16000;
          block[j] = bright(heard) ? int16_t(12000 * std::sin(2 * M_PI * 1000 * j / 16000.0)) : int16_t(0);
        }
        engine.EncodeAudioFrame(nullptr, 480, block.data());
        nextBlock += kBlockUs;
      }
    }
  }
  void Feed(int64_t durationUs) {
    Feed(durationUs, [](int64_t) { return false; });
  }
};

std::string fileName(const fs::path& dir, const std::string& name) { return (dir / name).string(); }

// Waits until the software engine decoded a picture of the stream.
bool pushUntilDecoded(CMediaEngine& engine, const std::vector<videotest::EncodedPacket>& stream, int* next) {
  return testsupport::waitUntil(
      [&] {
        if (*next < int(stream.size())) {
          const auto& p = stream[size_t(*next)];
          engine.PushVideoPacket(p.data.data(), int(p.data.size()), nullptr, "alice", 1, *next + 1, p.key);
          ++*next;
        }
        return engine.HasDecodedPicture();
      },
      std::chrono::seconds(10 * testsupport::kSlowdown));
}

}  // namespace

TEST(RecordingNames, OwnNamesFolderAndPlainParts) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 14;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  using recording::OwnKind;
  struct Case {
    OwnKind kind;
    std::string folder, room, user, path;
  } cases[] = {
      {OwnKind::Local, "/rec/", "R1", "u7", "/rec/R1(本地音视频)(u7)20261214090503.mp4"},
      {OwnKind::Screen, "/rec/", "R1", "u7", "/rec/R1(屏幕录像)(u7)20261214090503.mp4"},
      {OwnKind::Local, "/rec", "R1", "u7", "/rec/R1(本地音视频)(u7)20261214090503.mp4"},
      {OwnKind::Local, "/rec\\", "R1", "u7", "/rec/R1(本地音视频)(u7)20261214090503.mp4"},
      {OwnKind::Local, "/rec/", "../../etc", "u/../v",
       "/rec/___.._etc(本地音视频)(u_.._v)20261214090503.mp4"},
      {OwnKind::Screen, "/rec/", ".hidden", "a\\b\tc", "/rec/_hidden(屏幕录像)(a_b_c)20261214090503.mp4"},
      {OwnKind::Local, "/rec/", "", "", "/rec/(本地音视频)()20261214090503.mp4"},
  };
  for (const auto& c : cases) {
    const std::string path =
        recording::JoinFolder(c.folder, recording::OwnRecordingName(c.kind, c.room, c.user, t));
    EXPECT_EQ(path, c.path) << c.room << "/" << c.user;
    // Whatever the names, the file lies directly in the folder.
    EXPECT_EQ(fs::path(path).parent_path(), fs::path("/rec")) << path;
  }
  EXPECT_EQ(recording::PlainNamePart("房间一"), "房间一");
  EXPECT_EQ(recording::PlainNamePart(std::string("a\x7f"
                                                 "b\x01",
                                                 4)),
            "a_b_");
}

TEST(RecordingNames, PathsUpToTheLimitWithTheirTemporaryNameFit) {
  const std::string fits = "/" + std::string(recording::kMaxPathBytes - 2 - 5, 'a');  // + ".part" = 1023
  EXPECT_TRUE(recording::PathFits(fits));
  EXPECT_FALSE(recording::PathFits(fits + "a"));
  EXPECT_FALSE(recording::PathFits(""));
  EXPECT_EQ(recording::TemporaryPath("/r/x.mp4"), "/r/x.mp4.part");
}

TEST(RecordingEngine, CameraStampsStartAtZeroAndTiesMoveOn) {
  Recording r;
  testsupport::TempDir dir;
  // Before a start nothing is paced or stamped: frames at one instant all encode.
  for (int i = 0; i < 3; ++i) {
    int key = 0;
    auto bgr = videotest::Pattern(kWidth, kHeight, i);
    EXPECT_GT(r.engine.EncodeCameraFrame(r.out.data(), int(r.out.size()), bgr.data(), &key, false), 0) << i;
    EXPECT_EQ(r.engine.StampFrameForTesting(), -2);
  }
  const int64_t t0 = g_now.load();
  ASSERT_TRUE(r.Start(fileName(dir.path(), "a.mp4")));
  // Times after the start (µs) and the stamps at 25 frames per second:
  // -1 is a frame dropped by the pacing (less than 0.8 of a period).
  const struct {
    int64_t at;
    int64_t stamp;
  } steps[] = {{0, 0}, {40000, 1}, {60000, -1}, {102000, 3}, {134000, 4}, {150000, -1}, {200000, 5}};
  for (const auto& s : steps) {
    g_now.store(t0 + s.at);
    EXPECT_EQ(r.engine.StampFrameForTesting(), s.stamp) << s.at;
  }
  // The flag cleared: no pacing, no stamps again.
  r.engine.SetOwnRecording(false);
  EXPECT_EQ(r.engine.StampFrameForTesting(), -2);
  EXPECT_TRUE(r.engine.StopOwnRecording());
}

TEST(RecordingEngine, ScreenTimingStartsAtTheFirstFrameAndPacesAtSevenTenths) {
  Recording r(true);
  testsupport::TempDir dir;
  const int64_t t0 = g_now.load();
  ASSERT_TRUE(r.Start(fileName(dir.path(), "s.mp4"), true));
  const struct {
    int64_t at;
    int64_t stamp;
  } steps[] = {{0, 0}, {27000, -1}, {28000, 1}, {80000, 2}};
  for (const auto& s : steps) {
    g_now.store(t0 + s.at);
    EXPECT_EQ(r.engine.StampFrameForTesting(), s.stamp) << s.at;
  }
  r.engine.StopOwnRecording();
}

TEST(RecordingEngine, SoundIsNotRecordedBeforeAStartAndMakesNoResampler) {
  Recording r;
  std::vector<int16_t> block(960, 1000);
  EXPECT_EQ(r.engine.EncodeAudioFrame(nullptr, 480, block.data()), 0);
  EXPECT_FALSE(r.engine.HasResamplerForTesting());
  EXPECT_EQ(r.engine.AacSamplesEncodedForTesting(), 0);
}

TEST(RecordingEngine, FifteenBlocksGiveFourteenFramesAndLeaveSixtyFourSamples) {
  Recording r;
  testsupport::TempDir dir;
  ASSERT_TRUE(r.Start(fileName(dir.path(), "a.mp4")));
  std::vector<int16_t> block(960, 500);
  int written = 0;
  for (int i = 0; i < 15; ++i) {
    g_now.fetch_add(kBlockUs);
    written += r.engine.EncodeAudioFrame(nullptr, 480, block.data());
  }
  EXPECT_TRUE(r.engine.HasResamplerForTesting());
  EXPECT_EQ(r.engine.AacSamplesEncodedForTesting(), 14 * 1024);
  EXPECT_EQ(r.engine.AacBufferedBytesForTesting(), 64 * 4);
  EXPECT_GT(written, 0);
  EXPECT_TRUE(r.engine.StopOwnRecording());
}

TEST(RecordingReadBack, LocalRecordingHasH264AndAacInSyncOverAMinute) {
  Recording r;
  testsupport::TempDir dir;
  const std::string path = fileName(dir.path(), "R1(本地音视频)(u7)20261214090503.mp4");
  const int64_t t0 = g_now.load();
  ASSERT_TRUE(r.Start(path));
  // A flash with its beep every 2 s, 120 ms long, starting 0.5 s in.
  auto bright = [t0](int64_t t) {
    const int64_t since = t - t0 - 500'000;
    return since >= 0 && since % 2'000'000 < 120'000;
  };
  r.Feed(60'000'000, bright);
  // While it runs the file has its temporary name only.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(recording::TemporaryPath(path)));
  ASSERT_TRUE(r.engine.StopOwnRecording());
  EXPECT_FALSE(fs::exists(recording::TemporaryPath(path)));

  const Probe p = ProbeFile(path);
  ASSERT_TRUE(p.ok);
  EXPECT_NE(p.format.find("mp4"), std::string::npos) << p.format;
  const auto* video = p.Stream("video");
  const auto* audio = p.Stream("audio");
  ASSERT_TRUE(video && audio);
  EXPECT_EQ(video->codec, "h264");
  EXPECT_EQ(audio->codec, "aac");
  EXPECT_EQ(audio->sampleRate, 16000);
  EXPECT_EQ(audio->channels, 1);
  EXPECT_NEAR(p.duration, 60.0, 3.0);
  EXPECT_TRUE(StrictlyIncreasing(video->pts));
  EXPECT_TRUE(StrictlyIncreasing(audio->pts));
  EXPECT_NEAR(double(video->pts.size()), 60.0 * kRate, 5.0);

  const auto flashes = recordingtest::FlashTimes(path, 150);
  const auto beeps = recordingtest::BeepTimes(path, 0.1);
  ASSERT_EQ(flashes.size(), 30u);
  ASSERT_EQ(beeps.size(), 30u);
  std::vector<double> offsets;
  for (size_t i = 0; i < flashes.size(); ++i) {
    EXPECT_NEAR(flashes[i], 0.5 + 2.0 * double(i), 0.05) << i;
    offsets.push_back(beeps[i] - flashes[i]);
    EXPECT_LT(std::abs(offsets.back()), 0.06) << i;  // a frame and a sound window
  }
  const auto [lo, hi] = std::minmax_element(offsets.begin(), offsets.end());
  EXPECT_LT(*hi - *lo, 1.0 / kRate);  // drifts less than one frame over the minute
}

TEST(RecordingReadBack, ScreenRecordingIsMp4WithItsSound) {
  Recording r(true);
  testsupport::TempDir dir;
  const std::string path = fileName(dir.path(), "R1(屏幕录像)(u7)20261214090503.mp4");
  ASSERT_TRUE(r.Start(path, true));
  r.Feed(
      10'000'000, [](int64_t) { return false; }, true);
  ASSERT_TRUE(r.engine.StopOwnRecording());
  const Probe p = ProbeFile(path);
  ASSERT_TRUE(p.ok);
  ASSERT_TRUE(p.Stream("video") && p.Stream("audio"));
  EXPECT_EQ(p.Stream("video")->codec, "h264");
  EXPECT_NEAR(p.duration, 10.0, 0.5);
  EXPECT_TRUE(StrictlyIncreasing(p.Stream("video")->pts));
  EXPECT_TRUE(StrictlyIncreasing(p.Stream("audio")->pts));
}

TEST(RecordingReadBack, RemoteRecordingContainerFollowsTheExtension) {
  const auto stream = videotest::EncodeStream("libx264", kWidth, kHeight, 400, 25);
  struct Case {
    std::string name;
    bool starts;
    std::string format;
  } cases[] = {{"MyRemoteRecord.wmv", true, "asf"}, {"remote.mp4", true, "mp4"}, {"remote", false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    videotest::FakeHost host;
    CMediaEngine engine(&host, "software");
    testsupport::TempDir dir;
    const std::string path = fileName(dir.path(), c.name);
    EXPECT_FALSE(engine.StartRemoteRecording(path));  // nothing decoded yet
    int next = 0;
    ASSERT_TRUE(pushUntilDecoded(engine, stream, &next));
    if (!c.starts) {
      EXPECT_FALSE(engine.StartRemoteRecording(path));
      EXPECT_FALSE(engine.RemoteRecording());
      EXPECT_TRUE(fs::is_empty(dir.path()));
      continue;
    }
    ASSERT_TRUE(engine.StartRemoteRecording(path));
    EXPECT_TRUE(engine.RemoteRecording());
    // 30 packets a second for 3 s, with the mix's blocks every 60 ms.
    const auto begin = std::chrono::steady_clock::now();
    std::vector<int16_t> block(960, 300);
    int blocks = 0;
    for (int i = 0; i < 90 && next < int(stream.size()); ++i, ++next) {
      std::this_thread::sleep_until(begin + std::chrono::microseconds(i * 33333));
      const auto& p = stream[size_t(next)];
      engine.PushVideoPacket(p.data.data(), int(p.data.size()), nullptr, "alice", 1, next + 1, p.key);
      while (blocks * 60000 < i * 33333) {
        engine.EncodeAudioFrame(nullptr, 480, block.data());
        ++blocks;
      }
    }
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return engine.VideoQueueLength() == 0; }, std::chrono::seconds(5)));
    ASSERT_TRUE(engine.StopRemoteRecording());
    const Probe p = ProbeFile(path);
    ASSERT_TRUE(p.ok);
    EXPECT_NE(p.format.find(c.format), std::string::npos) << p.format;
    ASSERT_TRUE(p.Stream("video") && p.Stream("audio"));
    EXPECT_EQ(p.Stream("video")->codec, "h264");
    EXPECT_EQ(p.Stream("audio")->codec, "aac");
    // Stamped by arrival: a 30 fps stream lasts as long as it was received.
    EXPECT_NEAR(p.duration, 3.0, 0.3);
    EXPECT_TRUE(StrictlyIncreasing(p.Stream("video")->pts));
  }
}

// --- Faults.

TEST(RecordingFaults, AFolderThatCannotBeWrittenFailsTheStart) {
  testsupport::TempDir dir;
  fs::path folder = dir / "locked";
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0555);
  // Root writes anywhere it may: /proc takes no new files even from root.
  if (::access(folder.c_str(), W_OK) == 0) folder = "/proc";
  Recording r;
  EXPECT_FALSE(r.engine.StartLocalRecording((folder / "x.mp4").string()));
  EXPECT_FALSE(r.engine.HasOwnRecordingFile());
  const auto boxes = r.host.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].second, "不能打开文件,可能由于文件正被打开");
  ::chmod((dir / "locked").c_str(), 0755);
}

TEST(RecordingFaults, AFileNameOverTheLimitIsRefused) {
  testsupport::TempDir dir;
  Recording r;
  EXPECT_FALSE(r.engine.StartLocalRecording((dir / std::string(1100, 'a')).string() + ".mp4"));
  EXPECT_FALSE(r.engine.HasOwnRecordingFile());
}

TEST(RecordingFaults, AKilledRecordingLeavesItsTemporaryFilePlayableUpToTheLastFragment) {
  testsupport::TempDir dir;
  const std::string path = fileName(dir.path(), "killed.mp4");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  testsupport::ParentTie tie;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    tie.InChild();
    ::close(ready[0]);
    Recording r;
    if (!r.Start(path)) ::_exit(3);
    r.Feed(5'000'000);  // five one-second fragments
    const char c = 1;
    if (::write(ready[1], &c, 1) != 1) ::_exit(4);
    while (true) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  pollfd pfd{ready[0], POLLIN, 0};
  ASSERT_EQ(::poll(&pfd, 1, 60000 * testsupport::kSlowdown), 1);
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));

  EXPECT_FALSE(fs::exists(path));
  const std::string part = recording::TemporaryPath(path);
  ASSERT_TRUE(fs::exists(part));
  const Probe p = ProbeFile(part);
  ASSERT_TRUE(p.ok);
  ASSERT_TRUE(p.Stream("video") && p.Stream("audio"));
  // Every finished fragment is there: at least four of the five seconds.
  EXPECT_GE(p.Stream("video")->pts.size(), size_t(4 * kRate));
  EXPECT_TRUE(StrictlyIncreasing(p.Stream("video")->pts));
}

TEST(RecordingFaults, AFullDiskStopsTheRecordingWithItsMessageAndNoFinalName) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "mounting the small filesystem needs root (a mount namespace of its own)";
  testsupport::TempDir dir;
  const fs::path mountPoint = dir / "small";
  fs::create_directory(mountPoint);
  testsupport::ParentTie tie;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    tie.InChild();
    // The mount lives in this child's namespace only and goes with it.
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(10);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(11);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) ::_exit(12);
    const std::string path = (mountPoint / "full.mp4").string();
    Recording r;
    if (!r.Start(path)) ::_exit(13);
    // High-motion pictures fill a megabyte within the minute.
    std::vector<int16_t> block(960);
    for (int i = 0; i < 60 * kRate && r.engine.OwnRecording(); ++i) {
      g_now.fetch_add(kFrameUs);
      auto bgr = videotest::Pattern(kWidth, kHeight, i * 7);
      for (size_t k = 0; k < bgr.size(); k += 3) bgr[k] = uint8_t(k * 2654435761u >> (i % 24));
      int key = 0;
      r.engine.EncodeCameraFrame(r.out.data(), int(r.out.size()), bgr.data(), &key, false);
      if (i % 3 == 0) r.engine.EncodeAudioFrame(nullptr, 480, block.data());
    }
    if (r.engine.OwnRecording()) ::_exit(14);      // it never stopped
    if (r.engine.StopOwnRecording()) ::_exit(15);  // the stop must not say it ended well
    if (fs::exists(path)) ::_exit(16);             // nothing under the final name
    if (r.engine.LastFailedRecording() != recording::TemporaryPath(path)) ::_exit(17);
    const auto boxes = r.host.Boxes();
    const auto messages = r.host.Messages();
    if (boxes.size() != 1 || messages.size() != 1) ::_exit(18);
    if (boxes[0].second.find(recording::TemporaryPath(path)) == std::string::npos) ::_exit(19);
    if (messages[0] != boxes[0].second) ::_exit(20);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the exit codes in the child above";
}
