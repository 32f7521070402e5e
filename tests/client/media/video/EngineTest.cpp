// The media engine with real codecs: the camera encoder's key frames and
// limits, the receive queue's sequence and loss rules, decoding H.264 and
// HEVC into a memory surface, size changes, the screen engine's size
// message, the hardware fall-back, and payloads that are not video.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "VideoTestSupport.h"
#include "client/media/video/CMediaEngine.h"
#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "common/util/CIniFile.h"
#include "render/MemorySurface.h"
#include "support/TestSupport.h"
#include "ui/MessageWindow.h"

using namespace std::chrono_literals;
using videotest::EncodedPacket;
using videotest::FakeHost;

namespace {

constexpr int kOut = 500000;

struct Receiver {
  explicit Receiver(FakeHost& host, render::Size size = {352, 288})
      : surface(size), engine(&host, "no hardware") {
    engine.Renderer().SetWindow(&surface);
    surface.KeepAll(true);
  }
  void push(const std::vector<EncodedPacket>& packets, int firstSeq, int tag = 1) {
    int seq = firstSeq;
    for (const auto& p : packets)
      engine.PushVideoPacket(p.data.data(), int(p.data.size()), &counters, "alice", tag, seq++,
                             p.key ? 1 : 0);
  }
  render::MemorySurface surface;
  CMediaEngine engine;
  VideoLossCounters counters;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { CMediaEngine::ResetHardwareDrawnForTesting(); }
  FakeHost host;
};

}  // namespace

TEST_F(EngineTest, CameraEncoderSendsAKeyFrameEveryFpsFramesThatDecodeClose) {
  CMediaEngine sender(&host, "no hardware");
  ASSERT_TRUE(sender.OpenCameraEncoder(320, 240, "MPEG4", 400000, 10, 0, false));
  EXPECT_EQ(sender.CodecKind(), 0);  // the name's kind; the stream is H.264 all the same
  Receiver rx(host, {320, 240});
  std::vector<uint8_t> out(kOut);
  std::vector<std::vector<uint8_t>> sources;
  for (int i = 0; i < 30; ++i) {
    sources.push_back(videotest::Pattern(320, 240, i));
    int key = -1;
    const int n = sender.EncodeCameraFrame(out.data(), kOut, sources.back().data(), &key, false);
    ASSERT_GT(n, 0) << i;  // one packet per picture, at once
    EXPECT_EQ(key, i % 10 == 0 ? 1 : 0) << i;
    rx.engine.PushVideoPacket(out.data(), n, &rx.counters, "alice", 1, i + 1, char(key));
    ASSERT_TRUE(rx.surface.WaitFrames(i + 1, 5s)) << i;  // one at a time: the queue never fills
  }
  const auto frames = rx.surface.All();
  for (int i = 0; i < 30; i += 7) EXPECT_GT(videotest::Psnr(frames[i].bgrx, sources[i], 320, 240), 28) << i;
  EXPECT_EQ(rx.counters.lostTotal.load(), 0);
}

TEST_F(EngineTest, UnopenableCodecFailsTheCallAndAnOversizePacketIsDroppedAndCounted) {
  CMediaEngine e(&host, "no hardware");
  EXPECT_FALSE(e.OpenScreenEncoder(0, 0, "H264", 300000, 5, 2));
  EXPECT_FALSE(e.OpenCameraEncoder(-2, 240, "H264", 300000, 10, 0, false));
  ASSERT_EQ(host.Messages().size(), 2u);
  EXPECT_EQ(host.Messages()[0], "编码初始化出错");
  ASSERT_TRUE(e.OpenScreenEncoder(320, 240, "H264", 300000, 5, 2));
  EXPECT_FALSE(e.OpenCameraEncoder(320, 240, "H264", 300000, 10, 0, false));  // opened once in a life
  std::vector<uint8_t> out(16, 0xEE);
  int key = 0;
  EXPECT_EQ(e.EncodeScreenFrame(out.data(), 8, videotest::Pattern(320, 240, 0).data(), &key), 0);
  EXPECT_EQ(e.OversizeDrops(), 1u);
  EXPECT_EQ(out[8], 0xEE);  // nothing written past the capacity
}

TEST_F(EngineTest, TheCameraEncoderOpensAgainAtANewSizeAfterItsClose) {
  CMediaEngine e(&host, "no hardware");
  ASSERT_TRUE(e.OpenCameraEncoder(640, 480, "H264", 300000, 10, 0, false));
  EXPECT_FALSE(e.OpenCameraEncoder(352, 288, "H264", 300000, 10, 0, false));  // still open
  e.CloseEncoder();
  std::vector<uint8_t> out(200000);
  int key = 0;
  EXPECT_EQ(
      e.EncodeCameraFrame(out.data(), int(out.size()), videotest::Pattern(352, 288, 0).data(), &key, false),
      0);  // nothing to encode with
  ASSERT_TRUE(e.OpenCameraEncoder(352, 288, "H264", 300000, 10, 0, false));
  EXPECT_EQ(e.EncoderWidth(), 352);
  EXPECT_EQ(e.EncoderHeight(), 288);
  int size = 0;
  for (int i = 0; i < 10 && size <= 0; ++i)
    size =
        e.EncodeCameraFrame(out.data(), int(out.size()), videotest::Pattern(352, 288, i).data(), &key, false);
  EXPECT_GT(size, 0);
}

TEST_F(EngineTest, BrighteningLightensThePicture) {
  auto mean = [&](bool brighten) {
    CMediaEngine tx(&host, "no hardware");
    EXPECT_TRUE(tx.OpenCameraEncoder(320, 240, "H264", 800000, 10, 0, false));
    Receiver rx(host, {320, 240});
    std::vector<uint8_t> out(kOut);
    std::vector<uint8_t> grey(320 * 240 * 3, 100);
    int key = 0;
    const int n = tx.EncodeCameraFrame(out.data(), kOut, grey.data(), &key, brighten);
    rx.engine.PushVideoPacket(out.data(), n, &rx.counters, "a", 1, 1, char(key));
    EXPECT_TRUE(rx.surface.WaitFrames(1, 5s));
    const auto p = rx.surface.Latest();
    double sum = 0;
    for (size_t i = 0; i < p.bgrx.size(); i += 4) sum += p.bgrx[i + 1];
    return sum / (p.bgrx.size() / 4);
  };
  EXPECT_GT(mean(true), mean(false) + 20);
}

TEST_F(EngineTest, SequenceAndLossRules) {
  struct Offer {
    int seq;
    char key;
  };
  struct Case {
    const char* name;
    std::vector<Offer> offers;
    size_t queued;
    int lost, full;
  };
  std::vector<Offer> full;
  for (int s = 1; s <= 13; ++s) full.push_back({s, 0});
  const std::vector<Case> cases = {
      {"a gap waits for a key frame", {{1, 0}, {2, 0}, {4, 0}, {5, 0}, {9, 1}, {10, 0}}, 4, 2, 0},
      {"-1 is in order and the next must be 0", {{-1, 0}, {0, 0}, {-1, 0}, {1, 0}}, 3, 1, 0},
      {"joined in the middle", {{500, 0}, {501, 0}, {502, 1}, {503, 0}}, 2, 2, 0},
      {"a wrapped sequence is a gap unless a key", {{2147483645, 1}, {1, 0}, {2, 1}}, 2, 1, 0},
      {"a full queue drops, the next is a gap", full, 11, 1, 1},
      {"an empty payload is nothing", {}, 0, 0, 0},
  };
  const uint8_t payload[3] = {1, 2, 3};
  for (const Case& c : cases) {
    CMediaEngine e(&host, "no hardware");
    e.HoldDecodingForTesting(true);
    VideoLossCounters n;
    for (const Offer& o : c.offers) e.PushVideoPacket(payload, 3, &n, "alice", 1, o.seq, o.key);
    e.PushVideoPacket(payload, 0, &n, "alice", 1, 99, 1);
    EXPECT_EQ(e.VideoQueueLength(), c.queued) << c.name;
    EXPECT_EQ(n.lostTotal.load(), c.lost) << c.name;
    EXPECT_EQ(n.lostInterval.load(), c.lost) << c.name;
    EXPECT_EQ(n.queueFull.load(), c.full) << c.name;
  }
}

TEST_F(EngineTest, DecodersByTagAndThePayloadLimit) {
  const auto h264 = videotest::EncodeStream("libx264", 320, 240, 4, 25);
  const auto hevc = videotest::EncodeStream("libx265", 320, 240, 4, 25);
  ASSERT_EQ(h264.size(), 4u);
  ASSERT_FALSE(hevc.empty());
  {
    Receiver rx(host, {320, 240});
    rx.push(hevc, 1, 2);
    ASSERT_TRUE(rx.surface.WaitFrames(int(hevc.size()) - 1, 10s));
    EXPECT_EQ(rx.engine.CodecKind(), 2);
    EXPECT_GT(videotest::Psnr(rx.surface.All()[0].bgrx, videotest::Pattern(320, 240, 0), 320, 240), 25);
  }
  {
    // Tag 5 names no decoder: the H.264 decoder stays.
    Receiver rx(host, {320, 240});
    rx.push({h264[0], h264[1]}, 1, 1);
    rx.push({h264[2], h264[3]}, 3, 5);
    ASSERT_TRUE(rx.surface.WaitFrames(4, 10s));
    EXPECT_EQ(rx.engine.DecodeErrors(), 0u);
  }
  // A key frame padded to 499999 bytes is decoded; to 500000 it is not (the
  // next packet shows the queue went on).
  for (const auto& [size, frames] : std::vector<std::pair<size_t, int>>{{499999, 2}, {500000, 1}}) {
    Receiver rx(host, {320, 240});
    EncodedPacket big = h264[0];
    big.data.resize(size, 0);
    rx.push({big, h264[0]}, 1, 1);
    ASSERT_TRUE(rx.surface.WaitFrames(frames, 10s)) << size;
    EXPECT_FALSE(rx.surface.WaitFrames(frames + 1, 300ms)) << size;
  }
}

TEST_F(EngineTest, SizeChangeMidStreamRecreatesTheSurface) {
  Receiver rx(host);
  rx.push(videotest::EncodeStream("libx264", 320, 240, 3, 25), 1);
  ASSERT_TRUE(rx.surface.WaitFrames(3, 10s));
  EXPECT_EQ(rx.surface.Recreations(), 1);
  rx.push(videotest::EncodeStream("libx264", 640, 480, 3, 25), 4);
  ASSERT_TRUE(rx.surface.WaitFrames(6, 10s));
  EXPECT_EQ(rx.surface.Recreations(), 2);
  EXPECT_EQ(rx.surface.LastRecreated(), (render::Size{640, 480}));
  EXPECT_EQ(rx.surface.Latest().width, 640);
}

// A window that asks for pictures at its own size gets them scaled whole
// (not cropped), and at its new size once it is resized mid-stream.
TEST_F(EngineTest, AWindowThatPrefersItsOwnSizeGetsPicturesScaledToItAndFollowsItsResize) {
  Receiver rx(host, {320, 240});
  rx.surface.SetPrefersOwnSize(true);
  const auto stream = videotest::EncodeStream("libx264", 640, 480, 6, 25);
  rx.push({stream.begin(), stream.begin() + 3}, 1);
  ASSERT_TRUE(rx.surface.WaitFrames(3, 10s));
  rx.surface.SetSize({200, 150});
  rx.push({stream.begin() + 3, stream.end()}, 4);
  ASSERT_TRUE(rx.surface.WaitFrames(6, 10s));
  const auto frames = rx.surface.All();
  for (size_t i = 0; i < frames.size(); ++i) {
    const render::Picture& p = frames[i];
    const render::Size want = i < 3 ? render::Size{320, 240} : render::Size{200, 150};
    ASSERT_EQ((render::Size{p.width, p.height}), want) << i;
    // The pattern's blue runs with x and its green with y over the whole
    // picture: three quarters across and half down, whatever the size.
    const uint8_t* px = &p.bgrx[(size_t(p.height / 2) * p.width + size_t(p.width * 3 / 4)) * 4];
    EXPECT_NEAR(px[0], 191, 20) << i;
    EXPECT_NEAR(px[1], 127, 20) << i;
  }
  EXPECT_EQ(rx.surface.LastRecreated(), (render::Size{200, 150}));
}

TEST_F(EngineTest, ScreenEnginesFirstFullHdPictureTellsTheWindowUnlessFullScreen) {
  const auto screen = videotest::EncodeStream("libx264", 1920, 1080, 2, 25);
  for (bool fullScreen : {false, true}) {
    FakeHost h;
    h.fullScreen = fullScreen;
    render::MemorySurface surface;
    CMediaEngine e(&h, "no hardware");
    e.Renderer().SetWindow(&surface);
    int seq = 1;
    for (const auto& p : screen)
      EXPECT_EQ(e.PushScreenPacket(p.data.data(), int(p.data.size()), 0, seq++, p.key), 1);
    ASSERT_TRUE(surface.WaitFrames(2, 10s));
    EXPECT_EQ(surface.LastRecreated(), (render::Size{1920, 1080}));
    if (fullScreen) {
      EXPECT_TRUE(h.ScreenSizes().empty());
    } else {
      ASSERT_EQ(h.ScreenSizes().size(), 1u);
      EXPECT_EQ(h.ScreenSizes()[0], std::make_pair(1920, 1080));
    }
    int w = 0, hh = 0;
    EXPECT_EQ(e.CopyDisplayBuffer(&w, &hh).size(), size_t(1920) * 1080 * 4);
    // The sequence check refuses a non-key packet after a gap.
    EXPECT_EQ(e.PushScreenPacket(screen[1].data.data(), int(screen[1].data.size()), 0, seq + 5, 0), 0);
  }
}

TEST_F(EngineTest, WithoutAHardwareDeviceTheFirstEngineFallsBackOnceAndLaterOnesDoNotTry) {
  AVBufferRef* probe = nullptr;
  if (av_hwdevice_ctx_create(&probe, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) >= 0) {
    av_buffer_unref(&probe);
    GTEST_SKIP() << "this machine has a VA-API device";
  }
  host.decodeMode = 1;
  {
    CMediaEngine first(&host);
    EXPECT_FALSE(first.IsHardwareActive());
  }
  CMediaEngine second(&host);
  EXPECT_FALSE(second.IsHardwareActive());
  EXPECT_EQ(host.DecodeMode(), 0);
  EXPECT_EQ(host.disabled.load(), 1);
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0], "该机器不支持这类型硬件解码，已设置回软件解码");
  // The software path draws.
  Receiver rx(host);
  rx.push(videotest::EncodeStream("libx264", 320, 240, 2, 25), 1);
  EXPECT_TRUE(rx.surface.WaitFrames(2, 10s));
}

TEST_F(EngineTest, SixDecodeFailuresInARowWithHardwareActiveFallBackAndAGoodPictureResetsTheCount) {
  const auto good = videotest::EncodeStream("libx264", 320, 240, 1, 25);
  std::mt19937 rng(7);
  std::vector<uint8_t> junk(500);
  for (auto& b : junk) b = uint8_t(rng());
  render::MemorySurface surface;
  CMediaEngine e(&host);
  e.Renderer().SetWindow(&surface);
  e.MarkHardwareActiveForTesting();
  host.decodeMode = 2;
  int seq = 1;
  auto junkTimes = [&](int n) {
    const uint64_t before = e.DecodeErrors();
    for (int i = 0; i < n; ++i) e.PushVideoPacket(junk.data(), int(junk.size()), nullptr, "a", 1, seq++, 1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return e.DecodeErrors() == before + uint64_t(n); }, 5000ms));
  };
  junkTimes(5);
  EXPECT_TRUE(e.IsHardwareActive());
  e.PushVideoPacket(good[0].data.data(), int(good[0].data.size()), nullptr, "a", 1, seq++, 1);
  ASSERT_TRUE(surface.WaitFrames(1, 5s));
  junkTimes(5);
  EXPECT_TRUE(e.IsHardwareActive());  // the good picture reset the count
  junkTimes(1);
  // The decode thread counts the error before it falls back.
  EXPECT_TRUE(testsupport::waitUntil([&] { return !e.IsHardwareActive(); }, 5000ms));
  EXPECT_EQ(host.DecodeMode(), 0);
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0], "当前环境硬件解码失败，已自动切换回软件解码");
  // The software decoder made anew decodes.
  e.PushVideoPacket(good[0].data.data(), int(good[0].data.size()), nullptr, "a", 1, seq++, 1);
  EXPECT_TRUE(surface.WaitFrames(2, 5s));
}

TEST_F(EngineTest, CorruptedAndTruncatedPayloadsNeverCrash) {
  const auto good = videotest::EncodeStream("libx264", 320, 240, 3, 25);
  const auto hevc = videotest::EncodeStream("libx265", 320, 240, 2, 25);
  std::mt19937 rng(11);
  std::vector<std::vector<uint8_t>> bad;
  for (const auto* stream : {&good, &hevc})
    for (const auto& p : *stream) {
      bad.emplace_back(p.data.begin(), p.data.begin() + ptrdiff_t(p.data.size() / 2));  // truncated
      auto flipped = p.data;
      for (size_t i = 4; i < flipped.size(); i += 7) flipped[i] ^= uint8_t(rng());
      bad.push_back(flipped);
    }
  bad.push_back(std::vector<uint8_t>(1000, 0));
  bad.push_back(std::vector<uint8_t>(1, 0xFF));
  Receiver rx(host, {320, 240});
  int seq = 1;
  for (int tag : {0, 1, 2, 1})
    for (const auto& b : bad) {
      rx.engine.PushVideoPacket(b.data(), int(b.size()), &rx.counters, "a", tag, seq++, 1);
      rx.engine.PushScreenPacket(b.data(), int(b.size()), tag, seq, 1);
    }
  // After all of it (once the queue has drained) a good stream still shows.
  ASSERT_TRUE(testsupport::waitUntil([&] { return rx.engine.VideoQueueLength() == 0; }, 10000ms));
  const int before = rx.surface.Frames();
  rx.push(good, seq, 1);
  EXPECT_TRUE(rx.surface.WaitFrames(before + 3, 10s));
}

// The engines' messages through the program's window and settings: the
// hardware switch-off written to Client.ini and said once, and the screen
// size sent to the window thread, which answers it.
TEST(WindowMediaHost, SystemMessageScreenSizeAndHardwareSettingGoThroughTheWindow) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "Client.ini", "[Client]\r\nhardrwareAC=1\r\n");
  CClientSettings settings((dir / "Client.ini").string(), std::make_unique<secret::DataProtection>(
                                                              "TandoraTest", (dir / "key").string(), false));
  ui::MessageWindow window;
  window.BindThread();
  std::vector<std::string> messages;
  std::vector<std::pair<intptr_t, intptr_t>> sizes;
  window.On(wm::kSystemMessage, [&](ui::Message& m) -> intptr_t {
    messages.push_back(*m.Payload<std::string>());
    return 0;
  });
  window.On(wm::kScreenViewSize, [&](ui::Message& m) -> intptr_t {
    sizes.emplace_back(m.wParam, m.lParam);
    return 1;
  });
  WindowMediaHost host(&window, &settings, nullptr);
  EXPECT_EQ(host.DecodeMode(), 1);
  AVBufferRef* probe = nullptr;
  const bool hasDevice = av_hwdevice_ctx_create(&probe, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) >= 0;
  av_buffer_unref(&probe);

  render::MemorySurface surface;
  CMediaEngine screen(&host);
  screen.Renderer().SetWindow(&surface);
  const auto stream = videotest::EncodeStream("libx264", 640, 360, 1, 25);
  screen.PushScreenPacket(stream[0].data.data(), int(stream[0].data.size()), 0, 1, 1);
  // The decode thread waits in its send until this thread runs the handler.
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        window.DispatchPending();
        return !sizes.empty();
      },
      5000ms));
  EXPECT_EQ(sizes[0], std::make_pair(intptr_t(640), intptr_t(360)));
  if (hasDevice) return;
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "该机器不支持这类型硬件解码，已设置回软件解码");
  EXPECT_EQ(CIniFile((dir / "Client.ini").string()).Lookup("Client", "hardrwareAC"), "0");
  EXPECT_EQ(host.DecodeMode(), 0);
}

TEST(WindowMediaHost, AnEngineGoingAwayDoesNotWaitForTheWindow) {
  ui::MessageWindow window;
  window.BindThread();  // this thread never dispatches
  WindowMediaHost host(&window, nullptr, nullptr);
  render::MemorySurface surface;
  const auto stream = videotest::EncodeStream("libx264", 320, 240, 1, 25);
  {
    CMediaEngine screen(&host, "no hardware");
    screen.Renderer().SetWindow(&surface);
    screen.PushScreenPacket(stream[0].data.data(), int(stream[0].data.size()), 0, 1, 1);
    ASSERT_TRUE(surface.WaitFrames(1, 5s));
  }  // the destructor cancels the waiting send and joins
  SUCCEED();
}
