// The client of the recognition library against a stand-in library that
// records its calls: the packets ("opus", L, one opus packet of 640
// samples; length 6 + L), their pace of 40 ms on an injected clock with
// nothing sent before 180 ms are queued, the bound of the queue (8 frames
// queued take one more, 9 do not), the refusals while stopped and after a
// failed start, one worker however often it is started and stopped, and an
// end while it runs and the audio threads push.
#include <gtest/gtest.h>
#include <opus/opus.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "StandIn.h"
#include "audio/AudioFakes.h"
#include "client/media/speech/CAsrClient.h"
#include "client/media/speech/CSpeechRecognizerWrapper.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// 60 ms of a 440 Hz tone, the `n`th frame of it.
std::vector<int16_t> Frame(int n = 0) {
  std::vector<int16_t> f(960);
  for (int i = 0; i < 960; ++i)
    f[size_t(i)] = int16_t(8000 * std::sin(2 * M_PI * 440 * (960 * n + i) / 16000.0));
  return f;
}

size_t Threads() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}
// The process's threads once they number `n`, or after two seconds: a
// joined thread can stay listed for a moment after its join returns (the
// system reaps it after it has let the joiner go), longer on a busy machine.
size_t ThreadsOnce(size_t n) {
  testsupport::waitUntil([&] { return Threads() == n; }, 2s);
  return Threads();
}

AsrSink g_sink{nullptr, [](void*, const char*) {}};

// Steps run by the test, in simulated time.
class SpeechAsrClient : public ::testing::Test {
 protected:
  SpeechAsrClient()
      : client([this](const std::string& line) { logged.push_back(line); }, clock,
               CAsrClient::Steps::Caller) {
    standIn.Reset();
    client.SetLibraryPath(speechtest::StandIn::Path());
  }
  int Push(int frames) {
    int taken = 0;
    for (int i = 0; i < frames; ++i) taken += client.PushAudio(Frame(m_frames++).data(), 960) ? 1 : 0;
    return taken;
  }
  // Steps until one sends (at most `steps`); the clock when it did.
  std::optional<uint32_t> StepUntilSent(int steps = 5) {
    for (int i = 0; i < steps; ++i)
      if (client.SendStep()) return clock.now;
    return std::nullopt;
  }

  speechtest::StandIn standIn;
  audiotest::FakeClock clock;
  std::vector<std::string> logged;
  CAsrClient client;
  int m_frames = 0;
};

TEST_F(SpeechAsrClient, PacketsAreOpusOf640SamplesBehindTheirLength) {
  OpusEncoderSettings settings;
  ASSERT_TRUE(client.ReadEncoderSettings(settings));
  EXPECT_EQ(settings.application, OPUS_APPLICATION_VOIP);
  EXPECT_EQ(settings.complexity, 10);
  EXPECT_EQ(settings.packetLossPercent, 6);
  EXPECT_EQ(settings.signal, OPUS_SIGNAL_VOICE);
  ASSERT_TRUE(client.Start(&g_sink, "app", "id", "key")) << client.Error();
  EXPECT_EQ(standIn.Credentials(), "app|id|key");
  ASSERT_EQ(Push(4), 4);
  ASSERT_TRUE(StepUntilSent());
  ASSERT_TRUE(StepUntilSent());
  ASSERT_EQ(standIn.Count(), 2);
  int status = 0;
  OpusDecoder* decoder = opus_decoder_create(16000, 1, &status);
  ASSERT_EQ(status, OPUS_OK);
  std::vector<int16_t> decoded;
  for (int i = 0; i < 2; ++i) {
    int length = 0;
    const std::vector<uint8_t> p = standIn.Packet(i, &length);
    ASSERT_GE(p.size(), 7u);
    EXPECT_EQ(std::memcmp(p.data(), "opus", 4), 0);
    const int l = p[4] | p[5] << 8;
    EXPECT_EQ(length, 6 + l);
    EXPECT_LE(l, 4000);
    int16_t pcm[1920];
    EXPECT_EQ(opus_decode(decoder, p.data() + 6, l, pcm, 1920, 0), 640);
    decoded.insert(decoded.end(), pcm, pcm + 640);
  }
  opus_decoder_destroy(decoder);
  // The tone came through (opus's look-ahead delays it a little).
  double energy = 0;
  for (size_t i = 640; i < decoded.size(); ++i) energy += double(decoded[i]) * decoded[i];
  EXPECT_GT(std::sqrt(energy / 640), 2000);
  // 4 frames less 2 packets.
  EXPECT_EQ(client.QueuedBytes(), 4 * 1920u - 2 * 1280u);
}

TEST_F(SpeechAsrClient, NothingBefore180MsThenOnePacketEvery40Ms) {
  ASSERT_TRUE(client.Start(&g_sink, "app", "id", "key"));
  ASSERT_EQ(Push(2), 2);  // 120 ms
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(client.SendStep());
  EXPECT_EQ(clock.slept.size(), 0u) << "the pacer is not asked before 180 ms are queued";
  ASSERT_EQ(Push(6), 6);  // 480 ms in all
  std::vector<uint32_t> sent;
  while (auto at = StepUntilSent()) sent.push_back(*at);
  // A packet while 180 ms or more wait: (15360 - 5760) / 1280 + 1 of them.
  ASSERT_EQ(sent.size(), 8u);
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i] - sent[i - 1], 40u) << i;
  EXPECT_EQ(standIn.Count(), 8);
  EXPECT_LT(client.QueuedBytes(), CAsrClient::kStartBytes);
}

TEST_F(SpeechAsrClient, AWorkerBehindItsSlotsCatchesUpAtOnce) {
  ASSERT_TRUE(client.Start(&g_sink, "app", "id", "key"));
  ASSERT_EQ(Push(4), 4);
  ASSERT_TRUE(StepUntilSent());
  ASSERT_TRUE(StepUntilSent());
  // The worker stalls for half a second while frames come in.
  clock.now += 500;
  ASSERT_EQ(Push(6), 6);
  const size_t slept = clock.slept.size();
  const uint32_t stalled = clock.now;
  int sent = 0;
  while (client.SendStep()) ++sent;
  EXPECT_EQ(sent, 9);  // all but the last 180 ms
  EXPECT_EQ(clock.now, stalled) << "sent without waiting";
  EXPECT_EQ(clock.slept.size(), slept);
  EXPECT_LT(client.QueuedBytes(), CAsrClient::kStartBytes);
}

TEST_F(SpeechAsrClient, EightQueuedFramesTakeOneMoreNineDoNot) {
  ASSERT_TRUE(client.Start(&g_sink, "app", "id", "key"));
  ASSERT_EQ(Push(8), 8);
  EXPECT_EQ(client.QueuedBytes(), 15360u);
  EXPECT_EQ(Push(1), 1);  // the 9th
  EXPECT_TRUE(logged.empty());
  EXPECT_EQ(Push(1), 0);  // the 10th
  EXPECT_EQ(client.QueuedBytes(), 9 * 1920u);
  EXPECT_EQ(logged, std::vector<std::string>{"大于8个asr数据"});
}

TEST_F(SpeechAsrClient, RefusesFramesWhileStoppedAndAfterAFailedStart) {
  EXPECT_EQ(Push(1), 0);  // never started
  standIn.Reset(0);
  EXPECT_FALSE(client.Start(&g_sink, "app", "id", "key"));
  EXPECT_FALSE(client.Running());
  EXPECT_FALSE(client.Error().empty());
  EXPECT_EQ(Push(1), 0);
  standIn.Reset(1);
  ASSERT_TRUE(client.Start(&g_sink, "app", "id", "key"));
  EXPECT_EQ(Push(3), 3);
  client.Stop();
  EXPECT_EQ(standIn.Closes(), 1);
  EXPECT_EQ(Push(1), 0);
  EXPECT_EQ(client.QueuedBytes(), 0u) << "a stop drops what was queued";
  EXPECT_FALSE(client.SendStep());
  // A library that is not there.
  CAsrClient missing;
  missing.SetLibraryPath("/nonexistent/libASR.so");
  EXPECT_FALSE(missing.Start(&g_sink, "a", "b", "c"));
  EXPECT_NE(missing.Error().find("libASR.so"), std::string::npos) << missing.Error();
  EXPECT_FALSE(missing.PushAudio(Frame().data(), 960));
}

// The client's own worker on the real clock.
TEST(SpeechAsrClientWorker, OneWorkerAfterStartStopStart) {
  speechtest::StandIn standIn;
  standIn.Reset();
  const size_t before = Threads();
  {
    CAsrClient client;
    client.SetLibraryPath(speechtest::StandIn::Path());
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(client.Start(&g_sink, "a", "b", "c")) << client.Error();
      EXPECT_EQ(ThreadsOnce(before + 1), before + 1) << round;
      // A start while running starts afresh, still with one worker.
      ASSERT_TRUE(client.Start(&g_sink, "a", "b", "c"));
      EXPECT_EQ(ThreadsOnce(before + 1), before + 1) << round;
      for (int i = 0; i < 4; ++i) client.PushAudio(Frame(i).data(), 960);
      const int sent = standIn.Count();
      EXPECT_TRUE(testsupport::waitUntil([&] { return standIn.Count() > sent; }, 2s)) << "the worker sends";
      client.Stop();
      EXPECT_EQ(ThreadsOnce(before), before) << round;
    }
    EXPECT_EQ(standIn.Starts(), 6);
  }
  EXPECT_EQ(ThreadsOnce(before), before);
}

TEST(SpeechAsrClientWorker, EndsWhileRunningAndFramesArePushed) {
  speechtest::StandIn standIn;
  standIn.Reset();
  std::atomic<CAsrClient*> target{nullptr};
  std::atomic<bool> done{false};
  auto client = std::make_unique<CAsrClient>();
  client->SetLibraryPath(speechtest::StandIn::Path());
  ASSERT_TRUE(client->Start(&g_sink, "a", "b", "c"));
  // The audio thread pushes faster than real time until the client is gone.
  std::atomic<int> pushed{0};
  std::thread audio([&] {
    const std::vector<int16_t> f = Frame();
    while (!done) {
      if (CAsrClient* c = target.load()) c->PushAudio(f.data(), 960);
      ++pushed;
      std::this_thread::yield();
    }
  });
  target = client.get();
  EXPECT_TRUE(testsupport::waitUntil([&] { return standIn.Count() >= 3; }, 3s));
  // The owner stops its audio threads before it ends the client.
  target = nullptr;
  done = true;
  audio.join();
  client.reset();
  EXPECT_EQ(standIn.Closes(), 1);
  EXPECT_GT(pushed.load(), 0);
}

}  // namespace

namespace {

// Counts what it is asked to draw.
struct CountingPainter : render::TextPainter {
  double MeasureWidth(std::string_view, const render::TextStyle&) override { return 0; }
  void DrawText(const render::ImageView&, std::string_view utf8, const render::TextStyle& s,
                const render::RectF& box) override {
    texts.emplace_back(utf8);
    style = s;
    layout = box;
  }
  std::vector<std::string> texts;
  render::TextStyle style;
  render::RectF layout;
};

TEST(SpeechLocalRecognizer, KeepsNothingUntilActiveAndPaintsNothingUntilLoaded) {
  CSpeechRecognizerWrapper local;
  local.SetSubtitleText([] { return std::string("good morning everyone"); });
  const std::vector<int16_t> f = Frame();
  CountingPainter painter;
  std::vector<uint8_t> pixels(64 * 50 * 3);
  const render::ImageView picture{pixels.data(), 64, 50, 64 * 3, render::PixelFormat::Bgr24};
  EXPECT_FALSE(local.PushAudio(f.data(), 960));
  local.DrawSubtitle(picture, painter);
  EXPECT_EQ(local.QueuedBlocks(), 0u);
  EXPECT_TRUE(painter.texts.empty());
  local.SetRecognitionActive(true);
  for (size_t i = 0; i < CSpeechRecognizerWrapper::kMaxBlocks + 2; ++i)
    EXPECT_TRUE(local.PushAudio(f.data(), 960));
  EXPECT_EQ(local.QueuedBlocks(), CSpeechRecognizerWrapper::kMaxBlocks);
  EXPECT_EQ(local.TakeBlock(), f);
  local.SetRecognizerLoaded(true);
  local.DrawSubtitle(picture, painter);
  ASSERT_EQ(painter.texts, std::vector<std::string>{"good morning everyone"});
  // The cloud client's look: red, a 25th of the height, centred, from the
  // last tenth down.
  EXPECT_EQ(painter.style.argb, 0xFFFF0000u);
  EXPECT_EQ(painter.style.family, "黑体");
  EXPECT_DOUBLE_EQ(painter.style.pixelSize, 2.0);
  EXPECT_EQ(painter.style.align, render::Align::Center);
  EXPECT_DOUBLE_EQ(painter.layout.y, 45);
  EXPECT_DOUBLE_EQ(painter.layout.width, 64);
}

}  // namespace
