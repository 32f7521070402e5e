// The audio engine without a sound server: the soft-clip and ring tables,
// the pacer in simulated time, the codec's settings before and after a
// restart, the echo plug-in bound whole or not at all, the mixing of four
// speakers with fades and the speaking text, the microphone's routing, the
// received records, and the conversion of the computer's sound.
#include <gtest/gtest.h>
#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "AudioFakes.h"
#include "client/media/audio/AudioEngine.h"
#include "client/media/audio/CLoopbackCapture.h"
#include "client/media/audio/CPcmBuffer.h"
#include "client/media/audio/CTickPacer.h"
#include "client/media/audio/PcmResampler.h"
#include "client/settings/WindowMessages.h"
#include "common/records/ProtocolRecords.h"
#include "support/BuildPath.h"
#include "ui/MessageWindow.h"

using namespace audiotest;

namespace {

std::vector<int16_t> Block(int16_t value) { return std::vector<int16_t>(960, value); }

std::vector<int16_t> Tone(double hz, double amplitude, int rate = 16000, size_t samples = 960,
                          size_t start = 0) {
  std::vector<int16_t> out(samples);
  for (size_t i = 0; i < samples; ++i)
    out[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * double(start + i) / rate));
  return out;
}

// Power of `hz` relative to the signal's whole power (Goertzel).
double ToneShare(const std::vector<int16_t>& s, double hz, int rate) {
  const double k = 2 * std::cos(2 * M_PI * hz / rate);
  double a = 0, b = 0, total = 0;
  for (int16_t v : s) {
    const double c = v + k * a - b;
    b = a;
    a = c;
    total += double(v) * v;
  }
  const double power = a * a + b * b - k * a * b;
  return total > 0 ? 2 * power / (total * double(s.size())) : 0;
}

}  // namespace

TEST(PcmBufferTest, SoftClipTable) {
  struct Case {
    int16_t buffer, out;
    float gain;
    int16_t expect;
  } cases[] = {
      {32767, 32767, 1.0f, 32414},  {-20000, -20000, 1.0f, -31806}, {20000, 10000, 1.0f, 29790},
      {15000, 14000, 1.0f, 29000},  {-29000, 0, 1.0f, -29000},      {-32768, -32768, 1.0f, -32414},
      {20000, 1234, 0.0005f, 1234},  // below the mixing threshold: consumed, out unchanged
  };
  for (const auto& c : cases) {
    CPcmBuffer b(1);
    auto in = Block(c.buffer);
    b.Write(in.data(), 1920);
    auto out = Block(c.out);
    b.MixInto(out.data(), 1920, c.gain);
    EXPECT_EQ(out[0], c.expect) << c.buffer << " + " << c.out;
    EXPECT_EQ(out[959], c.expect);
    EXPECT_EQ(b.Fill(), 0);
  }
}

TEST(PcmBufferTest, RingCases) {
  {  // six frames held: eight written, the newest six kept
    CPcmBuffer b(6);
    EXPECT_EQ(b.Capacity(), 11520);
    for (int i = 0; i < 8; ++i) b.Write(Block(int16_t(i)).data(), 1920);
    for (int i = 2; i < 8; ++i) {
      auto out = Block(-1);
      b.Read(out.data(), 1920);
      EXPECT_EQ(out[0], i);
      EXPECT_EQ(out[959], i);
    }
    EXPECT_EQ(b.Fill(), 0);
  }
  {  // 640 held, 1920 asked: the 640 then zeros, empty after
    CPcmBuffer b(2);
    b.Write(Block(7).data(), 640);
    auto out = Block(-1);
    b.Read(out.data(), 1920);
    EXPECT_EQ(out[319], 7);
    EXPECT_EQ(out[320], 0);
    EXPECT_EQ(out[959], 0);
    EXPECT_EQ(b.Fill(), 0);
  }
  {  // copies across the ring's end in two pieces, in order
    CPcmBuffer b(3);
    for (int i = 0; i < 2; ++i) b.Write(Block(int16_t(i)).data(), 1920);
    auto out = Block(0);
    b.Read(out.data(), 1920);
    for (int i = 2; i < 4; ++i) b.Write(Block(int16_t(i)).data(), 1920);
    std::vector<int16_t> all(3 * 960);
    b.Read(all.data(), 3 * 1920);
    EXPECT_EQ(all[0], 1);
    EXPECT_EQ(all[960], 2);
    EXPECT_EQ(all[1920], 3);
    b.Write(Block(5).data(), 0);  // nothing
    EXPECT_EQ(b.Fill(), 0);
  }
  EXPECT_EQ(CPcmBuffer(0).Capacity(), 1920);  // never a ring of no bytes
}

// The playback reads a block a cycle; a ring that got ahead by a burst
// drops what it kept all along, at a quiet block, so that it plays no
// later than its packets come.
TEST(PcmBufferTest, DrainTable) {
  struct Case {
    const char* what;
    int burst;       // blocks written before the first read
    int16_t value;   // of every block
    int gapAt;       // a read with nothing beyond it at this read (-1: none)
    int reads;       // reads of one block, one block written before each
    int dropReadAt;  // the read after which blocks were dropped (-1: never)
    int dropped;     // how many then
  };
  const int d = CPcmBuffer::kDrainReads;
  const Case cases[] = {
      {"one block ahead, quiet: dropped after the drain reads", 2, 100, -1, 4 * d, d, 1},
      {"three blocks ahead: all three at once", 4, 100, -1, 4 * d, d, 3},
      {"loud: waits for a quiet block, then drops anyway", 2, 8000, -1, 5 * d, 4 * d, 1},
      {"ahead, then caught up once: counting starts again", 2, 100, d / 2, 4 * d, d / 2 + d, 1},
      {"never ahead: never dropped", 1, 100, -1, 4 * d, -1, 0},
      {"quiet is below the peak", 2, CPcmBuffer::kQuietPeak, -1, 5 * d, 4 * d, 1},
  };
  for (const Case& c : cases) {
    CPcmBuffer b(6);
    for (int i = 0; i < c.burst - 1; ++i) b.Write(Block(c.value).data(), 1920);
    int droppedAt = -1, dropped = 0;
    for (int r = 1; r <= c.reads; ++r) {
      // At the gap a block comes late, with the next one.
      const int writes = r == c.gapAt ? 0 : r == c.gapAt + 1 ? 2 : 1;
      for (int w = 0; w < writes; ++w) b.Write(Block(c.value).data(), 1920);
      auto out = Block(0);
      b.Read(out.data(), 1920);
      const int n = b.DrainAhead(1920);
      if (n > 0 && droppedAt < 0) droppedAt = r, dropped = n;
    }
    EXPECT_EQ(droppedAt, c.dropReadAt) << c.what;
    EXPECT_EQ(dropped, c.dropped) << c.what;
  }
}

TEST(PcmBufferTest, DecodeMetersAndARefusedPacketHalvesTheLevel) {
  int error = 0;
  OpusEncoder* e = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, &error);
  ASSERT_EQ(error, OPUS_OK);
  CPcmBuffer b(6);
  int16_t out[960];
  for (int i = 0; i < 5; ++i) {
    auto pcm = Tone(440, 8000, 16000, 960, 960 * i);
    uint8_t packet[1000];
    const int n = opus_encode(e, pcm.data(), 960, packet, sizeof packet);
    ASSERT_GT(n, 0);
    EXPECT_EQ(b.DecodeOpus(packet, n, out), 960);
  }
  opus_encoder_destroy(e);
  EXPECT_GT(b.m_lastMagnitude, 2000);
  EXPECT_EQ(b.m_volume, 1.0f);
  b.m_level = 1000;
  const uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff, 0x01};
  EXPECT_LT(b.DecodeOpus(garbage, sizeof garbage, out), 0);
  EXPECT_EQ(b.m_level, 500);
  EXPECT_EQ(b.m_lastMagnitude, 0);
  EXPECT_EQ(b.m_decoded, 1);
}

TEST(TickPacerTest, TraceInSimulatedTime) {
  FakeClock clock;
  CTickPacer pacer(clock);
  struct Step {
    uint32_t workMs;
    bool skip;
    uint32_t sleptMs;  // 0 = no sleep
  } steps[] = {
      {0, true, 0},   {0, false, 60}, {0, false, 60},  // first call skips, then the pace
      {200, true, 0}, {0, true, 0},   {0, false, 0},   // a stall of 200 ms: two skips, one at once
      {0, false, 40}, {0, false, 60},                  // and the pace again
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    clock.now += steps[i].workMs;
    clock.slept.clear();
    EXPECT_EQ(pacer.Wait(60), steps[i].skip) << "step " << i;
    EXPECT_EQ(clock.slept.empty() ? 0u : clock.slept[0], steps[i].sleptMs) << "step " << i;
  }
}

TEST(OpusAudioTest, EncodersReadBackBeforeAndAfterResetForMusic) {
  COpusAudio opus;
  const OpusEncoderSettings voice{OPUS_APPLICATION_VOIP, 9, 6, OPUS_SIGNAL_VOICE, 1, 1, 1};
  const OpusEncoderSettings music{OPUS_APPLICATION_AUDIO, 10, 6, OPUS_SIGNAL_MUSIC, 1, 1, 1};
  const OpusEncoderSettings voiceReset{OPUS_APPLICATION_AUDIO, 9, 6, OPUS_SIGNAL_MUSIC, 1, 1, 1};
  const OpusEncoderSettings musicReset{OPUS_APPLICATION_AUDIO, 10, 6, OPUS_SIGNAL_MUSIC, 1, 1, 0};
  OpusEncoderSettings s;
  ASSERT_TRUE(opus.ReadEncoderSettings(false, s));
  EXPECT_EQ(s, voice);
  ASSERT_TRUE(opus.ReadEncoderSettings(true, s));
  EXPECT_EQ(s, music);
  opus.ResetForMusic();
  ASSERT_TRUE(opus.ReadEncoderSettings(false, s));
  EXPECT_EQ(s, voiceReset);
  ASSERT_TRUE(opus.ReadEncoderSettings(true, s));
  EXPECT_EQ(s, musicReset);
  opus.SetQuality(7);
  opus.SetEncodeMode(1);
  EXPECT_EQ(opus.GetQuality(), 7);
  EXPECT_EQ(opus.GetEncodeMode(), 1);
}

TEST(OpusAudioTest, EncodeNeverWritesPastTheCapacityItIsGiven) {
  COpusAudio opus;
  std::vector<int16_t> noise(960);
  uint32_t x = 1;
  for (auto& v : noise) v = static_cast<int16_t>((x = x * 1103515245u + 12345u) >> 16);
  for (int capacity : {3, 20, 200, 1000, 4000}) {
    std::vector<uint8_t> out(capacity + 16, 0xAB);
    const int n = opus.Encode(noise.data(), out.data(), capacity, 1);
    EXPECT_LE(n, std::min(capacity, COpusAudio::kMaxPacketBytes)) << capacity;
    for (size_t i = size_t(capacity); i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB) << capacity;
    if (capacity >= 20) {
      EXPECT_GT(n, 0) << capacity;
    }
  }
}

TEST(OpusAudioTest, EchoboxIsBoundWholeOrTheMicrophonePassesUnprocessed) {
  auto tone = Tone(300, 6000);
  {
    COpusAudio opus;
    opus.SetEchoboxPath(PARTIAL_ECHOBOX_PATH);
    std::vector<int16_t> out(960, 1);
    opus.EchoCapture(tone.data(), out.data());
    EXPECT_FALSE(opus.EchoboxLoaded());
    EXPECT_EQ(out, tone);  // the partial plug-in would write zeros
    opus.EchoPlayback(tone.data());
    opus.SetProcessing(1, 1, 1);
    opus.SetAec(0);  // all harmless without the plug-in
  }
  {
    COpusAudio opus;
    opus.SetEchoboxPath(ECHOBOX_PATH);
    std::vector<int16_t> out(960, 1);
    opus.EchoCapture(tone.data(), out.data());
    EXPECT_TRUE(opus.EchoboxLoaded()) << opus.EchoboxError();
  }
}

// --- The engine's mixing, routing and received records.

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : engine(link, &window, settings(), nullptr, clock) {
    window.BindThread();
    window.On(wm::kSpeakingText, [this](ui::Message& m) {
      if (auto* t = m.Payload<std::string>()) texts.push_back(*t);
      return 0;
    });
  }
  static AudioSettings settings() {
    AudioSettings s;
    s.bufferSize = 6;
    return s;
  }
  // A received buffer as if its sender had spoken: one block of `value`.
  void feed(const std::string& key, int16_t value, float level) {
    engine.WithStream(key, [&](CPcmBuffer* b) { ASSERT_NE(b, nullptr); });
    engine.WithStream(key, [&](CPcmBuffer* b) {
      b->Write(Block(value).data(), 1920);
      b->m_level = level;
      b->m_volume = 1;
      b->m_lastPacketTime = clock.now;
    });
  }
  // Creates the buffers through real records.
  void receive(int userId, size_t payload = 20) {
    std::vector<uint8_t> r(sizeof(AudioPacket) + payload, 0);
    AudioPacket h;
    h.operation = MediaOp::Data;
    h.kind = static_cast<uint8_t>(MediaKind::Audio);
    h.userId = userId;
    std::memcpy(r.data(), &h, sizeof h);
    engine.HandleAudioMessage(r.data(), r.size());
  }
  // A sender's buffer made by a record, its silent frame taken out again.
  void make(int userId) {
    receive(userId);
    engine.WithStream(std::to_string(userId), [](CPcmBuffer* b) {
      int16_t drop[960];
      b->Read(drop, 1920);
    });
  }
  float fade(const std::string& key) {
    float f = -1;
    engine.WithStream(key, [&](CPcmBuffer* b) { f = b ? b->m_fade : -1; });
    return f;
  }
  int fill(const std::string& key) {
    int n = -1;
    engine.WithStream(key, [&](CPcmBuffer* b) { n = b ? b->Fill() : -1; });
    return n;
  }
  void mix(int16_t* m, int16_t* e) {
    engine.WithStream("", [&](CPcmBuffer*) { engine.MixAudioStreams(m, e, 1920, 3); });
  }

  FakeLink link;
  FakeClock clock;
  ui::MessageWindow window;
  AudioEngine engine;
  std::vector<std::string> texts;
};

TEST_F(EngineTest, ThreeLoudestAreHeardTheFourthFadesInWhenOneGoesIdle) {
  for (int id : {1, 2, 3, 4}) make(id);
  int16_t m[960], e[960];
  const float levels[] = {400, 300, 200, 100};
  for (int cycle = 0; cycle < 5; ++cycle) {
    for (int id = 1; id <= 4; ++id) feed(std::to_string(id), 1000, levels[id - 1]);
    mix(m, e);
    EXPECT_NEAR(fade("1"), 0.2 * (cycle + 1), 1e-5);
    EXPECT_EQ(fade("4"), 0);
    EXPECT_EQ(fill("4"), 0);  // read (consumed) though not heard
  }
  EXPECT_EQ(m[0], 3000);  // three senders at full gain
  // Sender 1 is idle for more than 5000 ms: silent at once, and 4 fades in.
  clock.now += 5001;
  for (int cycle = 0; cycle < 5; ++cycle) {
    for (int id = 2; id <= 4; ++id) feed(std::to_string(id), 1000, levels[id - 1]);
    mix(m, e);
    EXPECT_EQ(fade("1"), 0);
    EXPECT_NEAR(fade("4"), 0.2 * (cycle + 1), 1e-5);
  }
  EXPECT_EQ(m[0], 3000);
}

// Two packets in one cycle (a stall, then a burst) leave the sender's
// buffer a block ahead; with packets coming one a cycle after it, the
// mixing drops that block again, and the buffer then holds nothing after
// each cycle: each block plays in the cycle it came in.
TEST_F(EngineTest, ABurstOfPacketsIsDrainedBackToNoneAhead) {
  make(1);
  int16_t m[960], e[960];
  feed("1", 100, 300);
  std::vector<int> kept;
  for (int cycle = 0; cycle < 3 * CPcmBuffer::kDrainReads; ++cycle) {
    feed("1", 100, 300);
    mix(m, e);
    kept.push_back(fill("1"));
  }
  EXPECT_EQ(kept.front(), 1920);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), 1920), CPcmBuffer::kDrainReads - 1);
  EXPECT_EQ(kept.back(), 0);
}

TEST_F(EngineTest, PlayedMixIsSoftClippedTheEchoReferenceHardClipped) {
  make(1), make(2);
  for (const char* k : {"1", "2"})
    engine.WithStream(k, [](CPcmBuffer* b) { b->m_speaking = 1, b->m_fade = 1; });
  feed("1", 20000, 100), feed("2", 20000, 100);
  int16_t m[960], e[960];
  mix(m, e);
  EXPECT_EQ(m[0], 31806);
  EXPECT_EQ(e[0], 32767);
}

TEST_F(EngineTest, AMixedFrameWithoutSpeakersCountsAsNotPlayedSilenceNotAtAll) {
  make(1);
  engine.PlaybackCycle();  // nothing received: silence
  EXPECT_EQ(link.failedFrames + link.playedFrames, 0);
  feed("1", 3000, 300);
  engine.PlaybackCycle();
  EXPECT_EQ(link.failedFrames, 1);
  EXPECT_EQ(link.playedFrames, 0);
}

TEST_F(EngineTest, SpeakingTextNamesTheLoudestThreeEverySixteenCycles) {
  engine.SetVoiceActivation(1);
  engine.SetOwnUserId(9);
  link.names = {{1, "A"}, {2, "B"}};
  for (int id : {1, 2, 3}) make(id);
  int16_t m[960], e[960];
  for (int cycle = 0; cycle < 16; ++cycle) {
    feed("1", 1000, 300), feed("2", 1000, 200), feed("3", 1000, 20);  // 3 is below the speaking level
    mix(m, e);
  }
  window.DispatchPending();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "当前正在说话: A  B");
  EXPECT_EQ(engine.Speakers(), (std::vector<std::string>{"1", "2"}));
  // Nobody speaking: an empty text.
  for (int cycle = 0; cycle < 16; ++cycle) {
    for (const char* k : {"1", "2", "3"}) engine.WithStream(k, [](CPcmBuffer* b) { b->m_level = 0; });
    mix(m, e);
  }
  window.DispatchPending();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "");
}

TEST_F(EngineTest, MicrophoneRouting) {
  struct Case {
    const char* name;
    int mode, ownId, queue;
    bool sending, localEngine, ipCamera, recording, g726;
    size_t sentAtOnce, sentByMixer;
    int ownFill, recorded;
  } cases[] = {
      {"microphone", 0, 7, 0, true, true, false, false, false, 1, 0, 1920, 0},
      {"before the own number", 0, -1, 0, true, true, false, false, false, 1, 0, -1, 0},
      {"50 waiting: sent", 0, 7, 50, true, true, false, true, false, 1, 0, 1920, 1},
      {"51 waiting: dropped, not recorded", 0, 7, 51, true, true, false, true, false, 0, 0, 1920, 0},
      {"sending off", 0, 7, 0, false, true, false, false, false, 0, 0, 1920, 0},
      {"no local engine", 0, 7, 0, true, false, false, true, false, 0, 0, 1920, 0},
      {"G726: opus all the same, recorded once", 0, 7, 0, true, true, false, true, true, 1, 0, 1920, 1},
      {"computer sound only", 1, 7, 0, true, true, false, false, false, 0, 0, -1, 0},
      {"both: to the mixer", 2, 7, 0, true, true, false, false, false, 0, 1, 1920, 0},
      {"network camera sound", 0, 7, 0, true, true, true, false, false, 0, 0, -1, 0},
  };
  for (const auto& c : cases) {
    FakeLink l;
    l.queue = c.queue, l.localEngine = c.localEngine, l.ipCameraAudio = c.ipCamera, l.recording = c.recording;
    AudioSettings s;
    s.inputMode = c.mode, s.g726 = c.g726, s.useIpCameraAudio = true;
    FakeClock clk;
    AudioEngine e(l, nullptr, s, nullptr, clk);
    e.SetOwnUserId(c.ownId);
    CMyWaveIn in(e);
    in.SetSending(c.sending);
    auto tone = Tone(440, 8000);
    in.OnData(reinterpret_cast<const uint8_t*>(tone.data()), 1920);
    EXPECT_EQ(l.SentCount(), c.sentAtOnce) << c.name;
    e.MixCycle();
    EXPECT_EQ(l.SentCount(), c.sentAtOnce + c.sentByMixer) << c.name;
    for (int v : l.values) EXPECT_EQ(v, 0) << c.name;
    int own = -1;
    e.WithStream("7", [&](CPcmBuffer* b) { own = b ? b->Fill() : -1; });
    EXPECT_EQ(own, c.ownFill) << c.name;
    EXPECT_EQ(l.recorded, c.recorded) << c.name;
  }
}

TEST_F(EngineTest, AMicrophoneOffIsRecordedNotEncodedAndSentAgainOnceOn) {
  FakeLink l;
  l.recording = true;
  l.microphoneOn = false;
  FakeClock clk;
  AudioEngine e(l, nullptr, AudioSettings{}, nullptr, clk);
  e.SetOwnUserId(7);
  CMyWaveIn in(e);
  in.SetSending(true);
  const auto tone = Tone(440, 8000);
  in.OnData(reinterpret_cast<const uint8_t*>(tone.data()), 1920);
  EXPECT_EQ(l.SentCount(), 0u);
  EXPECT_EQ(l.recorded, 1);
  l.microphoneOn = true;
  in.OnData(reinterpret_cast<const uint8_t*>(tone.data()), 1920);
  EXPECT_EQ(l.SentCount(), 1u);
  EXPECT_EQ(l.recorded, 2);
}

TEST_F(EngineTest, CameraSoundTakesTheMicrophonesPlaceWhileItRuns) {
  FakeLink l;
  l.ipCameraAudio = true;
  AudioSettings s;
  s.useIpCameraAudio = true;
  FakeClock clk;
  AudioEngine e(l, nullptr, s, nullptr, clk);
  e.SetOwnUserId(7);
  CMyWaveIn in(e);
  in.SetSending(true);
  const auto mic = Tone(440, 8000);
  const auto camera = Tone(1000, 8000);
  // Ten blocks from the camera, of which the newest eight are kept.
  for (int i = 0; i < 10; ++i) e.PushIpCameraAudio(camera.data());
  for (int i = 0; i < 10; ++i) in.OnData(reinterpret_cast<const uint8_t*>(mic.data()), 1920);
  EXPECT_EQ(l.SentCount(), 8u) << "one camera block for each microphone block, none without";
  int16_t own[960] = {};
  e.WithStream("7", [&](CPcmBuffer* b) { b->Read(own, sizeof own); });
  EXPECT_GT(ToneShare(std::vector<int16_t>(own, own + 960), 1000, 16000), 0.8) << "the camera's tone";
  // The switch off: the microphone again.
  e.SetUseIpCameraAudio(false);
  e.PushIpCameraAudio(camera.data());
  in.OnData(reinterpret_cast<const uint8_t*>(mic.data()), 1920);
  EXPECT_EQ(l.SentCount(), 9u);
}

TEST_F(EngineTest, ReceivedRecords) {
  receive(7), receive(12), receive(7);  // two senders interleaved
  EXPECT_EQ(fill("7"), 3840);
  EXPECT_EQ(fill("12"), 1920);  // a refused packet plays as silence
  receive(5, 0);                // the head alone: too short
  receive(6, 1001);             // more than one frame may hold
  EXPECT_EQ(fill("5"), -1);
  EXPECT_EQ(fill("6"), -1);
  engine.SetSpeakerOn(false);
  const double before = engine.ReceivedBytes();
  receive(8);
  EXPECT_EQ(fill("8"), -1);
  EXPECT_EQ(engine.ReceivedBytes(), before + sizeof(AudioPacket) + 20);
  // Blocks the core parsed: decoded into the sender's buffer; an empty or
  // oversized block, or one while the speakers are off, is not.
  engine.SetSpeakerOn(true);
  OpusEncoder* enc = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, nullptr);
  ASSERT_NE(enc, nullptr);
  int16_t tone[960];
  for (int i = 0; i < 960; ++i) tone[i] = int16_t(8000 * std::sin(i * 0.3));
  uint8_t packet[1000];
  const int n = opus_encode(enc, tone, 960, packet, sizeof packet);
  opus_encoder_destroy(enc);
  ASSERT_GT(n, 0);
  struct Block {
    int sender;
    size_t size;
    bool speakers;
    int fill;  // bytes in the sender's buffer after it, -1: no buffer
  };
  const std::vector<uint8_t> large(1001, 0);
  for (const Block b : {Block{21, size_t(n), true, 1920}, Block{22, 0, true, -1}, Block{23, 1001, true, -1},
                        Block{24, size_t(n), false, -1}}) {
    engine.SetSpeakerOn(b.speakers);
    engine.OnAudioRecord(b.sender, b.size > 1000 ? large.data() : packet, b.size, 0);
    EXPECT_EQ(fill(std::to_string(b.sender)), b.fill) << "sender " << b.sender;
  }
  engine.SetSpeakerOn(true);
  int16_t decoded[960] = {};
  engine.WithStream("21", [&](CPcmBuffer* buffer) { buffer->Read(decoded, 1920); });
  EXPECT_TRUE(std::any_of(decoded, decoded + 960, [](int16_t v) { return v != 0; }));
  // Microphone off: for the own name (47), or at once (68).
  engine.SetOwnUserName("me");
  MediaHeader off(0, MediaKind::MicrophoneOffNamed);
  SetName(off.nameA, "other");
  engine.HandleAudioMessage(reinterpret_cast<const uint8_t*>(&off), sizeof off);
  EXPECT_TRUE(engine.MicrophoneOn());
  SetName(off.nameA, "me");
  engine.HandleAudioMessage(reinterpret_cast<const uint8_t*>(&off), sizeof off);
  EXPECT_FALSE(engine.MicrophoneOn());
  engine.SetMicrophoneOn(true);
  MediaHeader off68(0, MediaKind::MicrophoneOff);
  engine.HandleAudioMessage(reinterpret_cast<const uint8_t*>(&off68), sizeof off68);
  EXPECT_FALSE(engine.MicrophoneOn());
  // 68 with op 1: somebody listens again; on again only what the server
  // turned off.
  MediaHeader on68(MediaOp::Subscribe, MediaKind::MicrophoneOff);
  engine.HandleAudioMessage(reinterpret_cast<const uint8_t*>(&on68), sizeof on68);
  EXPECT_TRUE(engine.MicrophoneOn());
  engine.HandleAudioMessage(reinterpret_cast<const uint8_t*>(&off68), sizeof off68);
  engine.SetMicrophoneOn(false);  // the user's own switch
  engine.HandleAudioMessage(reinterpret_cast<const uint8_t*>(&on68), sizeof on68);
  EXPECT_FALSE(engine.MicrophoneOn());
}

// --- Computer sound.

TEST(ComputerSoundTest, MixFormatsAdapted) {
  struct Case {
    MixFormat in;
    bool accepted;
  } cases[] = {
      {{true, 32, 2, 48000}, true},
      {{false, 16, 2, 48000}, false},  // already integer: refused
      {{true, 64, 2, 48000}, false},
      {{true, 32, 0, 48000}, false},
  };
  for (auto c : cases) {
    MixFormat f = c.in;
    EXPECT_EQ(AdaptMixFormat(f), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(f.bitsPerSample, 16);
    }
  }
}

TEST(ComputerSoundTest, ResamplerTakesTenMillisecondStepsOfAnyPacket) {
  PcmResampler r;
  EXPECT_EQ(r.Init(0, 16000, 1920, 2), -1);
  ASSERT_EQ(r.Init(48000, 16000, 1920, 2), 0);
  std::vector<uint8_t> in(1920, 0), out(4096);
  int got = 0, total = 0;
  for (int i = 0; i < 100; ++i) {  // 10 ms packets: 320 bytes each once the filter's delay is filled
    ASSERT_EQ(r.Run(in.data(), int(in.size()), out.data(), int(out.size()), &got), 0);
    if (i > 3) {
      EXPECT_EQ(got, 320);
    }
    total += got;
  }
  EXPECT_NEAR(total, 32000, 320);
  // Packets of other lengths: whole steps converted, the rest kept.
  ASSERT_EQ(r.Init(48000, 16000, 1920, 2), 0);
  total = 0;
  std::vector<uint8_t> odd(1000, 0);
  for (int i = 0; i < 192; ++i) {
    ASSERT_EQ(r.Run(odd.data(), int(odd.size()), out.data(), int(out.size()), &got), 0);
    total += got;
  }
  EXPECT_NEAR(total, 32000, 640);
  // Six channels at 96 kHz: 11,520 bytes of input per step.
  ASSERT_EQ(r.Init(96000, 16000, 11520, 6), 0);
  std::vector<uint8_t> wide(11520 * 3, 0);
  ASSERT_EQ(r.Run(wide.data(), int(wide.size()), out.data(), int(out.size()), &got), 0);
  EXPECT_LE(got, 960);
}

TEST(ComputerSoundTest, StereoToneBecomesBlocksOfItsFrequencySilenceOfNone) {
  std::vector<std::vector<int16_t>> blocks;
  CLoopbackCapture capture(
      [&](const uint8_t* b) {
        const auto* s = reinterpret_cast<const int16_t*>(b);
        blocks.emplace_back(s, s + 960);
      },
      nullptr);
  ASSERT_TRUE(capture.Prepare(48000, 2));
  std::vector<float> packet(480 * 2);
  for (int p = 0; p < 60; ++p) {
    for (int i = 0; i < 480; ++i)
      packet[2 * i] = packet[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 1000 * (p * 480 + i) / 48000.0));
    capture.OnPacket(packet.data(), 480, false);
  }
  ASSERT_GE(blocks.size(), 9u);  // 600 ms of sound, less the filter's delay
  EXPECT_LE(blocks.size(), 10u);
  EXPECT_GT(ToneShare(blocks[5], 1000, 16000), 0.9);
  const size_t before = blocks.size();
  for (int p = 0; p < 60; ++p) capture.OnPacket(nullptr, 480, true);
  EXPECT_EQ(blocks.size(), before);
  EXPECT_FALSE(capture.Prepare(48000, 2, false));  // an integer mix format
}
