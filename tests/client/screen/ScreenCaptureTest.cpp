#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include <filesystem>
#include <fstream>
#include "RecordingProbe.h"
#include "client/media/video/CMediaEngine.h"
#include "client/media/video/MediaHost.h"
#include "client/screen/CScreenCapture.h"
#include "client/screen/CScreenGrabber.h"
#include "client/screen/ScreenRecorder.h"
#include "render/MemorySurface.h"

#include "desktop/InputInjector.h"
#include "image/ImageCodec.h"
#include "support/BuildPath.h"
#include "support/PatternWindow.h"
#include "support/TestSupport.h"
#include "support/X11Windows.h"

using namespace std::chrono_literals;

namespace {

class ViewerHost : public MediaHost {
 public:
  int DecodeMode() const override { return 0; }
  void DisableHardwareDecoding() override {}
  void PostSystemMessage(const std::string&) override {}
  void SendScreenSize(int, int, std::stop_token) override {}
  bool IsWindowFullScreen() const override { return true; }
  void SetMjpegEncode() override {}
  void ShowMessage(const std::string&, const std::string&) override {}
  render::TextPainter* GetTextPainter() override { return nullptr; }
};

class FakeHost : public ScreenCaptureHost {
 public:
  bool SendScreenRecord(std::span<const uint8_t> record) override {
    std::lock_guard lock(m_mutex);
    records.emplace_back(record.begin(), record.end());
    return true;
  }
  void PostReopen() override { ++reopens; }
  void PostSystemMessage(const std::string& text) override {
    std::lock_guard lock(m_mutex);
    messages.push_back(text);
  }
  std::string OwnName() override { return "alice"; }
  std::vector<std::vector<uint8_t>> Records() {
    std::lock_guard lock(m_mutex);
    return records;
  }
  std::atomic<int> reopens{0};
  std::vector<std::string> messages;

 private:
  std::mutex m_mutex;
  std::vector<std::vector<uint8_t>> records;
};

int32_t Sequence(const std::vector<uint8_t>& r) {
  int32_t s;
  std::memcpy(&s, &r[4], 4);
  return s;
}

// 0x00RRGGBB of a pixel of a 24-bit bottom-up image, (x, y) from the top.
uint32_t Pixel(const ScreenImage& image, int x, int y) {
  const uint8_t* p = image.pixels.data() + size_t(image.height - 1 - y) * image.stride + x * 3;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The picture under build/artifacts/screen, to be looked at.
void Keep(const ScreenImage& image, const std::string& name) {
  std::filesystem::create_directories(ARTIFACT_DIR);
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(
      image::EncodeJpeg(image.pixels.data(), image.width, image.height, image.stride, true, 85, jpeg).ok);
  std::ofstream(std::filesystem::path(ARTIFACT_DIR) / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
}

uint32_t Bars1920(int x, int y) { return testx11::Bars(x, y, 1920); }

class ScreenShareCapture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display = new testx11::PrivateDisplay({"1920x1080"}); }
  static void TearDownTestSuite() {
    delete display;
    display = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(display->Ready());
    x = desktop::XConnection::Open();
    ASSERT_TRUE(x);
    background = std::make_unique<testx11::PatternWindow>(0, 0, 1920, 1080, Bars1920, "bars");
    ASSERT_TRUE(background->Ready());
  }
  void MovePointer(int px, int py) {
    auto injector = desktop::XTestInjector::Open(x);
    ASSERT_TRUE(injector);
    injector->MoveNormalised(uint32_t(65535.0 / 1919 * px) + 1, uint32_t(65535.0 / 1079 * py) + 1);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
          auto at = desktop::PointerPosition(*x);
          return at && at->x == px && at->y == py;
        },
        10s, 10ms));
  }
  static testx11::PrivateDisplay* display;
  std::shared_ptr<desktop::XConnection> x;
  std::unique_ptr<testx11::PatternWindow> background;
};
testx11::PrivateDisplay* ScreenShareCapture::display = nullptr;

}  // namespace

TEST_F(ScreenShareCapture, ScreenGrabIsBottomUpWithTheCursorAtThePointer) {
  MovePointer(700, 500);
  CScreenGrabber grabber(x);
  EXPECT_EQ(grabber.Width(), 1920);
  EXPECT_EQ(grabber.Height(), 1080);
  grabber.SetSize(1920, 1076);
  ScreenImage plain, withCursor;
  ASSERT_TRUE(grabber.Grab(plain, false));
  ASSERT_EQ(plain.width, 1920);
  ASSERT_EQ(plain.height, 1076);
  ASSERT_EQ(plain.stride, 5760);
  ASSERT_EQ(plain.size, 5760u * 1076);
  // The first bytes are the bottom row's: row 1075 of the screen.
  for (int bar = 0; bar < 8; ++bar) {
    const int px = bar * 240 + 100;
    EXPECT_EQ(Pixel(plain, px, 0), Bars1920(px, 0));
    const uint8_t* first = plain.pixels.data() + px * 3;
    EXPECT_EQ(uint32_t(first[2]) << 16 | uint32_t(first[1]) << 8 | first[0], Bars1920(px, 1075));
  }
  ASSERT_TRUE(grabber.Grab(withCursor, true));
  Keep(withCursor, "screen-with-cursor.jpg");
  // Only pixels near the pointer differ.
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  for (int py = 0; py < 1076; ++py)
    for (int px = 0; px < 1920; ++px)
      if (Pixel(plain, px, py) != Pixel(withCursor, px, py)) {
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
      }
  ASSERT_GE(maxX, 0) << "a cursor was drawn";
  EXPECT_LE(minX, 700 + 2);
  EXPECT_GE(maxX, 700 - 2);
  EXPECT_LE(minY, 500 + 2);
  EXPECT_GE(maxY, 500 - 2);
  EXPECT_LT(maxX - minX, 64);
  EXPECT_LT(maxY - minY, 64);
}

TEST_F(ScreenShareCapture, WindowIsCentredAndBlackWhileUnmapped) {
  testx11::PatternWindow window(100, 150, 400, 300,
                                [](int, int py) { return py < 150 ? 0x00FF00u : 0xFF0000u; });
  CScreenGrabber grabber(x);
  grabber.SetTargetWindow(window.Id());
  EXPECT_EQ(grabber.GetTargetWindow(), window.Id());
  EXPECT_EQ(grabber.Width(), 1920);
  ScreenImage image;
  ASSERT_TRUE(grabber.Grab(image, false));
  // Centred: (1920 - 400) / 2 = 760, (1080 - 300) / 2 = 390.
  EXPECT_EQ(Pixel(image, 760, 390), 0x00FF00u);
  EXPECT_EQ(Pixel(image, 1159, 689), 0xFF0000u);
  EXPECT_EQ(Pixel(image, 759, 390), 0x000000u);
  EXPECT_EQ(Pixel(image, 1160, 689), 0x000000u);
  EXPECT_EQ(Pixel(image, 50, 50), 0x000000u) << "the bars behind are not shown";
  Keep(image, "window-centred.jpg");
  const desktop::Point root = grabber.ImageToScreen({760 + 10, 390 + 20});
  EXPECT_EQ(root, (desktop::Point{110, 170}));

  // Unmapped: black (the cursor, drawn at its screen position, aside).
  window.Unmap();
  ASSERT_TRUE(grabber.Grab(image, false));
  bool black = true;
  for (int py = 0; py < 1080 && black; py += 7)
    for (int px = 0; px < 1920 && black; px += 7) black = Pixel(image, px, py) == 0;
  EXPECT_TRUE(black);
}

TEST_F(ScreenShareCapture, MonitorChoiceThroughTheMonitorList) {
  CScreenGrabber grabber(x);
  grabber.SetMonitorListForTesting([] {
    return std::vector<desktop::Monitor>{{"left", {0, 0, 960, 1080}, true},
                                         {"right", {960, 0, 960, 1080}, false}};
  });
  ASSERT_TRUE(grabber.SelectMonitor("right"));
  EXPECT_EQ(grabber.SelectedMonitor(), "right");
  EXPECT_EQ(grabber.Width(), 960);
  ScreenImage image;
  ASSERT_TRUE(grabber.Grab(image, false));
  EXPECT_EQ(image.width, 960);
  EXPECT_EQ(Pixel(image, 10, 10), Bars1920(970, 10));
  EXPECT_EQ(grabber.ImageToScreen({10, 10}), (desktop::Point{970, 10}));
  EXPECT_FALSE(grabber.SelectMonitor("nowhere"));
  EXPECT_EQ(grabber.SelectedMonitor(), "");
  EXPECT_EQ(grabber.Width(), 1920);
}

TEST_F(ScreenShareCapture, SharerSendsRecordsAndReopensOncePerSizeChange) {
  FakeHost host;
  CScreenCapture sharer(CScreenCapture::Form::Sharer, host, nullptr, x, 10);
  sharer.Grabber().SetMonitorListForTesting([] {
    return std::vector<desktop::Monitor>{{"small", {0, 0, 1366, 768}, false}};
  });
  ASSERT_TRUE(sharer.Reopen());
  EXPECT_EQ(sharer.CaptureWidth(), 1920);
  EXPECT_EQ(sharer.CaptureHeight(), 1076);

  // Not sending: nothing captured, nothing sent.
  sharer.CaptureFrame();
  sharer.SendStep();
  EXPECT_TRUE(host.Records().empty());

  sharer.SetSending(true);
  sharer.CaptureFrame();
  const auto frame = sharer.FrameBufferForTesting();
  ASSERT_EQ(frame.size(), 5760u * 1076);
  EXPECT_EQ(frame[0], uint8_t(Bars1920(0, 1075)));
  sharer.SetLastSequenceForTesting(0x7FFFFFFC);
  for (int i = 0; i < 3; ++i) sharer.SendStep();
  auto records = host.Records();
  ASSERT_EQ(records.size(), 3u);
  std::vector<int32_t> sequences;
  for (const auto& r : records) {
    EXPECT_GT(r.size(), 40u) << "no record without a picture";
    EXPECT_EQ(r[0], 3);
    EXPECT_EQ(r[1], 73);
    EXPECT_EQ(r[2], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(&r[8]), "alice");
    sequences.push_back(Sequence(r));
  }
  EXPECT_EQ(sequences, (std::vector<int32_t>{0x7FFFFFFD, 1, 2}));
  EXPECT_EQ(records[0][3], 1) << "the first picture is a key picture";

  // Another monitor's size: one request to re-open, and no capture or
  // sending until it has been done.
  ASSERT_TRUE(sharer.Grabber().SelectMonitor("small"));
  for (int i = 0; i < 3; ++i) {
    sharer.CaptureFrame();
    sharer.SendStep();
  }
  EXPECT_EQ(host.reopens.load(), 1);
  EXPECT_TRUE(sharer.ResizePending());
  EXPECT_EQ(host.Records().size(), 3u);
  ASSERT_TRUE(sharer.Reopen());
  EXPECT_FALSE(sharer.ResizePending());
  EXPECT_EQ(sharer.CaptureWidth(), 1360);
  EXPECT_EQ(sharer.CaptureHeight(), 768);
  sharer.CaptureFrame();
  sharer.SendStep();
  EXPECT_EQ(host.reopens.load(), 1);
  EXPECT_EQ(host.Records().size(), 4u);

  // Another window does not change the size: pictures are centred.
  sharer.Grabber().SetTargetWindow(background->Id());
  ASSERT_TRUE(sharer.Reopen());
  sharer.CaptureFrame();
  EXPECT_EQ(host.reopens.load(), 1);
  testx11::PatternWindow other(0, 0, 200, 100, [](int, int) { return 0x123456u; });
  sharer.Grabber().SetTargetWindow(other.Id());
  sharer.CaptureFrame();
  EXPECT_EQ(host.reopens.load(), 1);
  EXPECT_FALSE(sharer.ResizePending());
}

TEST_F(ScreenShareCapture, SplitAreaSizeAndWhitePicturesWhileTheVideosAreHidden) {
  FakeHost host;
  ScreenShareWindowState window;
  testx11::PatternWindow split(50, 60, 500, 300, [](int, int) { return 0x0000FFu; });
  window.splitAreaWindow = split.Id();
  window.splitScreenSharing = true;
  window.activeLayout = 2;
  CScreenCapture sharer(CScreenCapture::Form::Sharer, host, &window, x, 15);
  ASSERT_TRUE(sharer.Reopen());
  // (500 + 8) down to 496; 300 -> 288 + 4.
  EXPECT_EQ(sharer.CaptureWidth(), 496);
  EXPECT_EQ(sharer.CaptureHeight(), 292);
  sharer.SetSending(true);
  sharer.CaptureFrame();
  auto frame = sharer.FrameBufferForTesting();
  // The middle of the picture is the split area's blue.
  const size_t middle = size_t(146) * 496 * 3 + 248 * 3;
  EXPECT_EQ(frame[middle], 0xFF);
  EXPECT_EQ(frame[middle + 2], 0x00);

  window.activeLayout = 9;
  sharer.CaptureFrame();
  frame = sharer.FrameBufferForTesting();
  EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint8_t b) { return b == 255; }));
  window.activeLayout = 2;
  window.mainWindowVisible = false;
  std::fill(frame.begin(), frame.end(), 0);
  sharer.CaptureFrame();
  frame = sharer.FrameBufferForTesting();
  EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint8_t b) { return b == 255; }));

  // The split area grows: one re-open request.
  window.mainWindowVisible = true;
  split.Unmap();
  testx11::PatternWindow bigger(50, 60, 700, 300, [](int, int) { return 0x0000FFu; });
  window.splitAreaWindow = bigger.Id();
  sharer.CaptureFrame();
  sharer.CaptureFrame();
  EXPECT_EQ(host.reopens.load(), 1);
}

TEST_F(ScreenShareCapture, ThreadsRunAtTheFrameRateAndStop) {
  FakeHost host;
  CScreenCapture sharer(CScreenCapture::Form::Sharer, host, nullptr, x, 0);
  EXPECT_EQ(sharer.FrameRate(), 3) << "below the range reads as its bound";
  EXPECT_EQ(CScreenCapture::ClampFrameRate(99), 20);
  sharer.SetFrameRate(20);
  sharer.SetSending(true);
  ASSERT_TRUE(sharer.Start());
  EXPECT_TRUE(sharer.Running());
  ASSERT_TRUE(testsupport::waitUntil([&] { return host.Records().size() >= 3; }, 30s, 10ms));
  sharer.Stop();
  EXPECT_FALSE(sharer.Running());
  EXPECT_FALSE(sharer.IsOpen());
}

// The records as a viewer's screen engine takes them: the pictures decode
// to the shared screen, rows bottom-up as sent.
TEST_F(ScreenShareCapture, StreamDecodesAtTheViewerToTheSharedPicture) {
  FakeHost host;
  CScreenCapture sharer(CScreenCapture::Form::Sharer, host, nullptr, x, 10);
  ASSERT_TRUE(sharer.Reopen());
  sharer.SetSending(true);
  ViewerHost viewerHost;
  render::MemorySurface surface{{64, 48}};
  CMediaEngine viewer(&viewerHost, std::string("no hardware"));
  viewer.Renderer().SetWindow(&surface);
  for (int i = 0; i < 3; ++i) {
    sharer.CaptureFrame();
    sharer.SendStep();
  }
  const auto records = host.Records();
  ASSERT_EQ(records.size(), 3u);
  for (const auto& r : records)
    viewer.PushScreenPacket(r.data() + 40, int(r.size() - 40), r[2], Sequence(r), char(r[3]));
  int w = 0, h = 0;
  std::vector<uint8_t> shown;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        shown = viewer.CopyDisplayBuffer(&w, &h);
        return w == 1920 && h == 1076;
      },
      30s, 10ms));
  // The middle of each bar, within the coder's loss.
  for (int bar = 0; bar < 8; ++bar) {
    const int px = bar * 240 + 120, row = 1076 - 1 - 500;
    const uint8_t* p = shown.data() + (size_t(row) * 1920 + px) * 4;
    const uint32_t want = Bars1920(px, 500);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(p[c], (want >> (8 * c)) & 0xFF, 24) << "bar " << bar << " channel " << c;
  }
}

TEST_F(ScreenShareCapture, RecorderEncodesUprightPicturesAndSendsNothing) {
  FakeHost host;
  CScreenCapture recorder(CScreenCapture::Form::Recorder, host, nullptr, x, 3);
  ASSERT_TRUE(recorder.Reopen());
  EXPECT_NE(recorder.Engine(), nullptr);
  recorder.SetSending(true);
  recorder.CaptureFrame();
  const auto frame = recorder.FrameBufferForTesting();
  ASSERT_EQ(frame.size(), 5760u * 1076);
  // Turned upright for the recording: the first row is the top one.
  EXPECT_EQ(frame[1900 * 3 + 2], uint8_t(Bars1920(1900, 0) >> 16));
  EXPECT_EQ(frame[100 * 3], uint8_t(Bars1920(100, 0)));
  recorder.SendStep();
  EXPECT_TRUE(host.Records().empty());
  EXPECT_EQ(host.reopens.load(), 0);
}

TEST(ScreenShareCaptureNoDisplay, NothingToGrabFailsQuietly) {
  FakeHost host;
  CScreenCapture sharer(CScreenCapture::Form::Sharer, host, nullptr, nullptr, 10);
  EXPECT_FALSE(sharer.Start());
  EXPECT_FALSE(sharer.Running());
  EXPECT_TRUE(host.messages.empty()) << "a log line, not a chat message";
  sharer.SetSending(true);
  sharer.CaptureFrame();
  sharer.SendStep();
  EXPECT_TRUE(host.Records().empty());
}

// The screen recording: the recorder form's engine writes the whole screen
// and the played sound into an MP4 file under its final name at the stop.
class RecordingScreen : public ScreenShareCapture {};

TEST_F(RecordingScreen, RecordsTheScreenWithTheSoundItIsGiven) {
  FakeHost host;
  testsupport::TempDir dir;
  const std::string path = (dir / "R1(屏幕录像)(u7)20261214090503.mp4").string();
  ScreenRecorder recorder(host, x);
  EXPECT_FALSE(recorder.Recording());
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(recorder.Start(path, 10, 300000));
  EXPECT_TRUE(recorder.Recording());
  // Two seconds of the mix, block by block as the playback hands them.
  std::vector<int16_t> block(960, 800);
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 1; i <= 34; ++i) {
    std::this_thread::sleep_until(begin + i * 60ms);
    recorder.WriteAudio(block);
  }
  recorder.StopRecording();
  // The picture is timed by the clock from the start to the stop: a loaded
  // machine's slow start and late blocks make it longer than the sound.
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_FALSE(recorder.Recording());
  const auto probe = recordingtest::ProbeFile(path);
  ASSERT_TRUE(probe.ok);
  ASSERT_TRUE(probe.Stream("video") && probe.Stream("audio"));
  EXPECT_EQ(probe.Stream("video")->codec, "h264");
  EXPECT_EQ(probe.Stream("audio")->sampleRate, 16000);
  EXPECT_GT(probe.duration, 1.6);
  EXPECT_LT(probe.duration, elapsed + 0.4);
  EXPECT_TRUE(recordingtest::StrictlyIncreasing(probe.Stream("video")->pts));
  EXPECT_TRUE(recordingtest::StrictlyIncreasing(probe.Stream("audio")->pts));
  // A start into a folder that does not exist fails and leaves nothing running.
  EXPECT_FALSE(recorder.Start((dir / "missing" / "x.mp4").string(), 10, 300000));
  EXPECT_FALSE(recorder.Recording());
}
