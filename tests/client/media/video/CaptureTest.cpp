// The camera path: a lavfi source offered as a camera, opened through the
// capture graph, its pictures kept upright by the frame grabber (checked
// by a marker block), numbered and shared or copies handed out; MJPEG
// samples made with libavcodec; the format refusal with its text; the
// local preview's scaler and thread.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>

#include "VideoTestSupport.h"
#include "client/media/video/BannerSettings.h"
#include "client/media/video/CCaptureGraph.h"
#include "client/media/video/CMediaEngine.h"
#include "client/media/video/CameraPicturePool.h"
#include "client/media/video/CameraSendStep.h"
#include "render/MemorySurface.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using videotest::FakeHost;

namespace {

// Black with a white block in the top-left corner.
constexpr const char* kMarkerCamera = "color=c=black,drawbox=x=0:y=0:w=32:h=32:color=white:t=fill";

const uint8_t* waitFrame(CFrameGrabber& g, int* size) {
  const uint8_t* p = nullptr;
  testsupport::waitUntil([&] { return (p = g.GetFrame(size)) != nullptr; }, 5000ms);
  return p;
}

bool white(const uint8_t* bgr, int w, int x, int y) {
  const uint8_t* px = bgr + (size_t(y) * w + x) * 3;
  return px[0] > 200 && px[1] > 200 && px[2] > 200;
}

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv(capture::kTestCameraVariable, kMarkerCamera, 1); }
  void TearDown() override { ::unsetenv(capture::kTestCameraVariable); }
  // The lavfi camera is listed after any real one.
  int lavfiNumber() const { return CCaptureGraph::CountDevices(); }
  FakeHost host;
};

}  // namespace

TEST_F(CaptureTest, LavfiCameraIsListedAndItsPicturesAreUprightCopies) {
  const auto names = CCaptureGraph::ListDevices();
  ASSERT_FALSE(names.empty());
  EXPECT_NE(names.back().find("(lavfi)"), std::string::npos);

  CCaptureGraph graph(&host);
  int size = 0;
  EXPECT_EQ(graph.Grabber().GetFrame(&size), nullptr);  // before the first picture
  int w = 640, h = 480;
  ASSERT_EQ(graph.Open(lavfiNumber(), &w, &h, 30, true, false), CCaptureGraph::kOk);
  EXPECT_EQ(w, 640);
  EXPECT_TRUE(graph.IsRunning());
  const uint8_t* p = waitFrame(graph.Grabber(), &size);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(size, 640 * 480 * 3);
  EXPECT_TRUE(white(p, w, 4, 4));
  EXPECT_FALSE(white(p, w, 4, h - 4));
  EXPECT_FALSE(white(p, w, w - 4, 4));
  // A copy: writing into it changes nothing the next call returns.
  std::memset(const_cast<uint8_t*>(p), 0, 32 * 3);
  const uint8_t* q = graph.Grabber().GetFrame(&size);
  EXPECT_TRUE(white(q, w, 4, 0));
  graph.Close();
  EXPECT_EQ(graph.Grabber().GetFrame(&size), nullptr);
  EXPECT_TRUE(host.Boxes().empty());
  // Device 0, or one past the count, opens device 1 (here the only camera).
  if (CCaptureGraph::CountDevices() == 1)
    for (int number : {0, 2}) {
      CCaptureGraph other(&host);
      int ow = 352, oh = 288;
      EXPECT_EQ(other.Open(number, &ow, &oh, 30, false, false), CCaptureGraph::kOk) << number;
      EXPECT_EQ(other.Device().name, names.back()) << number;
    }
}

TEST_F(CaptureTest, MirroredCameraHasTheMarkerOnTheRight) {
  CCaptureGraph graph(&host);
  graph.Grabber().SetMirror(true);
  int w = 352, h = 288, size = 0;
  ASSERT_EQ(graph.Open(lavfiNumber(), &w, &h, 30, false, false), CCaptureGraph::kOk);
  const uint8_t* p = waitFrame(graph.Grabber(), &size);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(white(p, w, w - 4, 4));
  EXPECT_FALSE(white(p, w, 4, 4));
}

TEST_F(CaptureTest, ProbingMovesAnUnofferedSizeAndARefusedSizeGivesItsText) {
  {
    CCaptureGraph graph(&host);
    int w = 800, h = 600;  // not in the table: the first offered entry
    ASSERT_EQ(graph.Open(lavfiNumber(), &w, &h, 30, true, false), CCaptureGraph::kOk);
    EXPECT_EQ(w, 352);
    EXPECT_EQ(h, 288);
  }
  CCaptureGraph graph(&host);
  int w = 0, h = 0;
  EXPECT_EQ(graph.Open(lavfiNumber(), &w, &h, 30, false, false), CCaptureGraph::kFormatProblem);
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].first, "提示");
  EXPECT_EQ(host.Boxes()[0].second,
            "视频捕捉设备(摄像头或者摄像机)不支持0*0的分辨率,请在菜单的\r\n\r\n‘系统设置’->'视频设置'"
            "视频分辨率设置里手动选择合适的视频分辨率。");
  EXPECT_FALSE(graph.IsRunning());
}

TEST(FrameGrabber, RowOrderMirrorAndMjpegSamples) {
  CFrameGrabber g;
  int size = 0;
  EXPECT_EQ(g.GetFrame(&size), nullptr);
  g.Configure(false);
  g.ReadFormat(3, 2, 3);
  EXPECT_EQ(g.GetFrame(&size), nullptr);  // configured, no picture yet
  // Rows: 0 = 1 2 3, 1 = 4 5 6 (one byte value a pixel).
  std::vector<uint8_t> raw;
  for (int v : {1, 2, 3, 4, 5, 6}) raw.insert(raw.end(), 3, uint8_t(v));
  capture::Frame f{raw.data(), raw.size(), capture::PixelKind::Bgr24, 3, 2, false, 0};
  g.OnSample(f);
  const uint8_t* p = g.GetFrame(&size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 1);
  f.bottomUp = true;
  g.OnSample(f);
  p = g.GetFrame(&size);
  EXPECT_EQ(p[0], 4);
  EXPECT_EQ(p[9], 1);
  // Mirror, width 3: the middle pixel stays.
  g.SetMirror(true);
  f.bottomUp = false;
  g.OnSample(f);
  p = g.GetFrame(&size);
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(p[3], 2);
  EXPECT_EQ(p[6], 1);

  // MJPEG: the buffer grows to the decoded picture; a corrupt sample leaves
  // no picture until the next good one.
  CFrameGrabber m;
  m.Configure(true);
  const auto picture = videotest::Pattern(320, 240, 3);
  const auto jpeg = videotest::EncodeJpeg(picture, 320, 240);
  ASSERT_FALSE(jpeg.empty());
  capture::Frame jf{jpeg.data(), jpeg.size(), capture::PixelKind::Mjpeg, 320, 240, false, 0};
  m.OnSample(jf);
  p = m.GetFrame(&size);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(size, 320 * 240 * 3);
  std::vector<uint8_t> bgrx(size_t(320) * 240 * 4);
  for (size_t i = 0; i < size_t(320) * 240; ++i) std::memcpy(&bgrx[i * 4], p + i * 3, 3);
  EXPECT_GT(videotest::Psnr(bgrx, picture, 320, 240), 30);
  EXPECT_EQ(m.Width(), 320);
  std::vector<uint8_t> broken(jpeg.begin(), jpeg.begin() + 20);
  jf.data = broken.data();
  jf.size = broken.size();
  m.OnSample(jf);
  EXPECT_EQ(m.GetFrame(&size), nullptr);
  jf.data = jpeg.data();
  jf.size = jpeg.size();
  m.OnSample(jf);
  EXPECT_NE(m.GetFrame(&size), nullptr);
}

// One frame of the send thread: the camera picture with the banner's band
// painted on the sent copy, encoded, and shown scaled in a preview window.
TEST_F(CaptureTest, SendStepPaintsTheBannerEncodesAndShowsThePreview) {
  CMediaEngine camera(&host);
  int w = 320, h = 240;
  ASSERT_TRUE(camera.OpenCamera(lavfiNumber(), &w, &h, "H264", 300000, 30, 0, false, false, false, false));
  BannerSnapshot banner;
  BannerSettings s;
  s.shown = true;
  s.bannerColour = 0xFF0000FF;  // blue band, no text painter here
  banner.Publish(s);
  CameraSendStep step(camera, &banner);
  CMediaEngine preview(&host, "no hardware");
  render::MemorySurface window({160, 120});
  preview.Renderer().SetWindow(&window);
  CMediaEngine* previews[] = {&preview};
  std::vector<uint8_t> out(CMediaEngine::kMaxPayload);
  std::vector<uint8_t> sent;
  ASSERT_TRUE(testsupport::waitUntil([&] { return step.TakePicture(sent, previews); }, 5000ms));
  const EncodedFrame f = step.Encode(sent, out.data(), int(out.size()), false);
  EXPECT_GT(f.size, 0);
  EXPECT_TRUE(f.keyFrame);
  EXPECT_EQ(f.width, 320);
  const uint8_t* band = &sent[(size_t(230) * 320 + 100) * 3];
  EXPECT_EQ(band[0], 0xFF);                    // B
  EXPECT_EQ(band[2], 0x00);                    // R
  EXPECT_TRUE(white(sent.data(), 320, 4, 4));  // the picture above the band is the camera's
  ASSERT_EQ(window.Frames(), 1);
  EXPECT_EQ(window.Latest().width, 160);
  // The grabber's own picture has no banner: only the copy was painted.
  int size = 0;
  const uint8_t* latest = camera.GetCameraFrame(&size);
  ASSERT_NE(latest, nullptr);
  EXPECT_NE(latest[(size_t(230) * 320 + 100) * 3], 0xFF);
  // FlipImage turns a picture of the encoder's size upside down.
  std::vector<uint8_t> copy(sent);
  camera.FlipImage(copy.data());
  EXPECT_EQ(copy[(size_t(239 - 230) * 320 + 100) * 3], 0xFF);
}

// Each stored picture has the next number; the send thread's wait hands out
// the grabber's own picture (no copy), never the same one twice, and the
// newest when it fell behind. A picture still held is never written again.
TEST(FrameGrabber, PicturesAreNumberedSharedAndNeverTakenTwice) {
  CFrameGrabber g;
  g.Configure(false);
  g.ReadFormat(4, 2, 3);
  std::vector<uint8_t> raw(4 * 2 * 3);
  capture::Frame f{raw.data(), raw.size(), capture::PixelKind::Bgr24, 4, 2, false, 0};
  const auto sample = [&](uint8_t value) {
    std::fill(raw.begin(), raw.end(), value);
    g.OnSample(f);
  };
  EXPECT_EQ(g.WaitNewer(0, 0ms), nullptr);
  sample(1);
  const CameraPictureRef first = g.WaitNewer(0, 0ms);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->number, 1u);
  EXPECT_EQ(first.get(), g.Latest().get()) << "shared, not copied";
  EXPECT_EQ(g.WaitNewer(1, 20ms), nullptr) << "the same picture is not taken twice";
  for (uint8_t v = 2; v <= 4; ++v) sample(v);
  const CameraPictureRef newest = g.WaitNewer(1, 0ms);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->number, 4u) << "a waiter that fell behind gets the newest";
  EXPECT_EQ(newest->bgr[0], 4);
  EXPECT_EQ(first->bgr[0], 1) << "a held picture is not written over";

  // A waiting thread wakes with the picture; a stop ends a wait at once.
  std::atomic<uint64_t> woke{0};
  std::thread waiter([&] {
    if (auto p = g.WaitNewer(4, 10s)) woke = p->number;
  });
  sample(5);
  waiter.join();
  EXPECT_EQ(woke.load(), 5u);
  std::stop_source stop;
  stop.request_stop();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(g.WaitNewer(5, 10s, stop.get_token()), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);

  // A steady stream whose pictures are let go reuses a few buffers.
  const uint64_t made = g.PictureBuffersMade();
  for (int i = 0; i < 100; ++i) {
    sample(uint8_t(i));
    g.WaitNewer(0, 0ms);
  }
  EXPECT_LE(g.PictureBuffersMade(), made + 2);
}

// The local preview keeps its scaler while the picture's and the window's
// sizes stay, and makes a new one when either changes.
TEST(EnginePreview, TheScalerIsMadeOncePerSize) {
  FakeHost host;
  CMediaEngine preview(&host, "no hardware");
  render::MemorySurface window({160, 120});
  preview.Renderer().SetWindow(&window);
  struct Step {
    int width, height;
    render::Size window;
    uint64_t scalers;  // made so far
  };
  const Step steps[] = {
      {320, 240, {160, 120}, 1}, {320, 240, {160, 120}, 1}, {320, 240, {160, 120}, 1},
      {640, 480, {160, 120}, 2}, {640, 480, {160, 120}, 2}, {640, 480, {200, 150}, 3},
      {640, 480, {200, 150}, 3}, {320, 240, {200, 150}, 4},
  };
  int drawn = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " into " << s.window.width);
    window.SetSize(s.window);
    const auto picture = videotest::Pattern(s.width, s.height, 3);
    preview.DrawRgbFrame(picture.data(), s.width, s.height);
    EXPECT_EQ(preview.PreviewScalersMade(), s.scalers);
    ASSERT_EQ(window.Frames(), ++drawn);
    EXPECT_EQ(window.Latest().width, s.window.width);
  }
  preview.Renderer().SetWindow(nullptr);
}

// ShowPreview draws on the engine's own thread: the caller goes on at once.
TEST(EnginePreview, ShownPicturesAreDrawnOnThePreviewThread) {
  class ThreadSurface : public render::MemorySurface {
   public:
    using MemorySurface::MemorySurface;
    bool Present(const uint8_t* bgrx, int width, int height) override {
      {
        std::lock_guard g(lock);
        thread = std::this_thread::get_id();
      }
      return MemorySurface::Present(bgrx, width, height);
    }
    std::mutex lock;
    std::thread::id thread;
  };
  FakeHost host;
  ThreadSurface window({160, 120});
  {
    CMediaEngine preview(&host, "no hardware");
    preview.Renderer().SetWindow(&window);
    auto picture = std::make_shared<CameraPicture>();
    picture->width = 320;
    picture->height = 240;
    picture->bgr = videotest::Pattern(320, 240, 3);
    preview.ShowPreview(picture);
    ASSERT_TRUE(window.WaitFrames(1, 5s));
    {
      std::lock_guard g(window.lock);
      EXPECT_NE(window.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(preview.PreviewScalersMade(), 1u);
    // A picture not of its stated size is not shown.
    auto wrong = std::make_shared<CameraPicture>(*picture);
    wrong->bgr.resize(100);
    preview.ShowPreview(wrong);
    preview.ShowPreview(picture);
    ASSERT_TRUE(window.WaitFrames(2, 5s));
    EXPECT_EQ(preview.PreviewsDrawn(), 2u);
    preview.Renderer().SetWindow(nullptr);
  }  // the engine's end joins its preview thread
}

// The program's send step: without the banner the sent picture is the
// grabber's own; with it, a painted copy, the grabber's picture untouched;
// the previews are given the picture that is sent.
TEST_F(CaptureTest, SendStepSharesThePictureAndPaintsOnlyACopy) {
  CMediaEngine camera(&host);
  int w = 320, h = 240;
  ASSERT_TRUE(camera.OpenCamera(lavfiNumber(), &w, &h, "H264", 300000, 30, 0, false, false, false, false));
  BannerSnapshot banner;
  CameraSendStep step(camera, &banner);
  CMediaEngine preview(&host, "no hardware");
  render::MemorySurface window({160, 120});
  preview.Renderer().SetWindow(&window);
  CMediaEngine* previews[] = {&preview};
  CameraPictureRef plain = camera.WaitCameraPicture(0, 5s, {});
  ASSERT_NE(plain, nullptr);
  const CameraPictureRef sentPlain = step.Prepare(plain, previews);
  EXPECT_EQ(sentPlain.get(), plain.get());
  ASSERT_TRUE(window.WaitFrames(1, 5s));

  BannerSettings s;
  s.shown = true;
  s.bannerColour = 0xFF0000FF;  // blue band
  banner.Publish(s);
  const CameraPictureRef next = camera.WaitCameraPicture(plain->number, 5s, {});
  ASSERT_NE(next, nullptr);
  const CameraPictureRef painted = step.Prepare(next, previews);
  ASSERT_NE(painted, nullptr);
  EXPECT_NE(painted.get(), next.get());
  EXPECT_EQ(painted->number, next->number);
  const size_t band = (size_t(230) * 320 + 100) * 3;
  EXPECT_EQ(painted->bgr[band], 0xFF);
  EXPECT_NE(next->bgr[band], 0xFF) << "the grabber's picture has no banner";
  ASSERT_TRUE(window.WaitFrames(2, 5s));
  std::vector<uint8_t> out(CMediaEngine::kMaxPayload);
  EXPECT_GT(step.Encode(std::span<const uint8_t>(painted->bgr), out.data(), int(out.size()), false).size, 0);

  // A picture of another size than the encoder's is not sent.
  auto small = std::make_shared<CameraPicture>(*next);
  small->width = 160;
  EXPECT_EQ(step.Prepare(small, previews), nullptr);
  preview.Renderer().SetWindow(nullptr);
}
