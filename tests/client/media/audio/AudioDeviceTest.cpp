// The audio engine on a real PulseAudio server: each case loads null sinks
// and a remapped source of its own as microphone. Microphone blocks, the
// playback's pending bound, a sink unloaded mid-stream, the computer's
// sound from a 48 kHz stereo sink, an empty server, and the volume controls.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <mutex>

#include "AudioFakes.h"
#include "PulseTestBed.h"
#include "audio/AudioDevices.h"
#include "audio/AudioInput.h"
#include "audio/AudioOutput.h"
#include "audio/VolumeControl.h"
#include "client/media/audio/AudioEngine.h"
#include "client/settings/WindowMessages.h"
#include "support/TestSupport.h"
#include "ui/MessageWindow.h"

using namespace audiotest;
using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

std::vector<int16_t> Tone(double hz, double amplitude, size_t samples, int rate = 16000) {
  std::vector<int16_t> out(samples);
  for (size_t i = 0; i < samples; ++i)
    out[i] = int16_t(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
  return out;
}

double ToneShare(const int16_t* s, size_t n, double hz, int rate = 16000) {
  const double k = 2 * std::cos(2 * M_PI * hz / rate);
  double a = 0, b = 0, total = 0;
  for (size_t i = 0; i < n; ++i) {
    const double c = s[i] + k * a - b;
    b = a;
    a = c;
    total += double(s[i]) * s[i];
  }
  return total > 0 ? 2 * (a * a + b * b - k * a * b) / (total * double(n)) : 0;
}

int IndexOf(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return int(i);
  return -1;
}

class Recorder : public CWaveIn {
 public:
  void OnData(const uint8_t* block, int length) override {
    std::lock_guard lock(m);
    sizes.push_back(length);
    const auto* s = reinterpret_cast<const int16_t*>(block);
    blocks.emplace_back(s, s + length / 2);
  }
  size_t Count() {
    std::lock_guard lock(m);
    return blocks.size();
  }
  std::mutex m;
  std::vector<int> sizes;
  std::vector<std::vector<int16_t>> blocks;
};

class AudioDeviceTest : public PulseTest {};

}  // namespace

TEST_F(AudioDeviceTest, MicrophoneDeliversWholeBlocksOfWhatIsPlayedIntoIt) {
  PulseTestBed bed;
  const std::string sink = bed.NullSink("micsink");
  const std::string mic = bed.Microphone(sink, "mic");
  ASSERT_FALSE(mic.empty());
  Recorder in;
  in.EnumDevices();
  const int index = IndexOf(in.DeviceNames(), mic);
  ASSERT_GE(index, 0);
  EXPECT_EQ(IndexOf(in.DeviceNames(), sink + ".monitor"), -1);  // monitors are not microphones
  in.SetDevice(index);
  ASSERT_TRUE(in.Start()) << in.LastError();
  EXPECT_FALSE(in.Start());  // open already
  audio::AudioOutput out;
  ASSERT_TRUE(out.Start(sink)) << out.Error();
  const auto tone = Tone(440, 10000, 16000);
  out.Write(reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * 2);
  ASSERT_TRUE(waitUntil(
      [&] {
        std::lock_guard lock(in.m);
        int toned = 0;
        for (auto& b : in.blocks) toned += ToneShare(b.data(), b.size(), 440) > 0.8;
        return toned >= 5;
      },
      5s));
  in.Stop();
  for (int s : in.sizes) EXPECT_EQ(s, 1920);
  EXPECT_TRUE(in.Stop());  // twice is harmless
}

TEST_F(AudioDeviceTest, PlaybackDropsBeyondTenPendingAndDrains) {
  PulseTestBed bed;
  const std::string sink = bed.NullSink("out");
  CWaveOut out;
  out.EnumDevices();
  out.SetDevice(IndexOf(out.DeviceNames(), sink));
  ASSERT_GE(out.Device(), 0);
  ASSERT_TRUE(out.Start()) << out.LastError();
  const auto tone = Tone(440, 5000, 960);
  int most = 0;
  for (int i = 0; i < 20 && out.Dropped() == 0; ++i) {
    ASSERT_TRUE(out.Write(reinterpret_cast<const uint8_t*>(tone.data()), 1920));
    most = std::max(most, out.Pending());
  }
  EXPECT_GE(out.Dropped(), 1u);  // with 11 pending the block is dropped, reported as written
  EXPECT_EQ(most, 11);           // with 10 pending it was still queued
  EXPECT_TRUE(waitUntil([&] { return out.Pending() == 0; }, 3s));
  out.Stop();
  EXPECT_FALSE(out.Write(reinterpret_cast<const uint8_t*>(tone.data()), 1920));
}

// Live playback that got behind (blocks that came in a burst after a
// stall) finds too much ahead of every block from then on: quiet blocks
// lose their heads, in 10 ms steps, until each block is heard about as
// soon as it comes. The blocks come from a microphone, on the sound
// server's own clock.
TEST_F(AudioDeviceTest, LivePlaybackThatGotBehindCutsQuietBlocksUntilItCaughtUp) {
  PulseTestBed bed;
  const std::string sink = bed.NullSink("live");
  const std::string mic = bed.Microphone(bed.NullSink("clock"), "clock");
  ASSERT_FALSE(mic.empty());
  using Clock = std::chrono::steady_clock;
  std::mutex m;
  std::vector<Clock::time_point> written;  // by tag
  struct Handed {
    int64_t waitsUs;  // from the block's write until it is heard
    size_t cut;
  };
  std::vector<Handed> handed;
  audio::AudioOutput out;
  out.SetHandlers({}, [&](uint64_t tag, int64_t playsInUs, size_t cut) {
    std::lock_guard lock(m);
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - written[tag]);
    handed.push_back({since.count() + playsInUs, cut});
  });
  ASSERT_TRUE(out.Start(sink, {}, audio::AudioOutput::kLive)) << out.Error();
  auto write = [&](const uint8_t* block) {
    uint64_t tag;
    {
      std::lock_guard lock(m);
      tag = written.size();
      written.push_back(Clock::now());
    }
    out.Write(block, 1920, tag);
  };
  // Once blocks come, three more come with one, as after a stall.
  const std::vector<uint8_t> quiet(1920, 0);
  int blocks = 0;
  audio::AudioInput in;
  ASSERT_TRUE(in.Start(mic, [&](const uint8_t* block, size_t) {
    if (++blocks == 10)
      for (int i = 0; i < 3; ++i) write(quiet.data());
    write(block);
  })) << in.Error();
  auto cutBytes = [&] {
    size_t total = 0;
    for (auto& h : handed) total += h.cut;
    return total;
  };
  // At least 150 ms go, and then each block is heard within 50 ms of its
  // write.
  const bool caughtUp = waitUntil(
      [&] {
        std::lock_guard lock(m);
        if (cutBytes() < 150 * 32 || handed.size() < 4) return false;
        for (size_t i = handed.size() - 4; i < handed.size(); ++i)
          if (handed[i].waitsUs >= 50000) return false;
        return true;
      },
      10s);
  in.Stop();
  out.Stop();
  std::lock_guard lock(m);
  EXPECT_TRUE(caughtUp) << "cut " << cutBytes() << " bytes in " << handed.size() << " blocks";
  for (auto& h : handed) {
    EXPECT_EQ(h.cut % audio::AudioOutput::kTrimStepBytes, 0u);
    EXPECT_LE(h.cut, 1920u);
  }
}

// A device chosen by the server's name is the one opened, though a device
// listed before it went away meanwhile and the numbers moved; a name the
// server has not is no number and fails to open.
TEST_F(AudioDeviceTest, ADeviceChosenByNameIsOpenedWhateverItsNumberIsByThen) {
  PulseTestBed bed;
  bed.NullSink("before");
  const int before = bed.LastModule();
  const std::string sink = bed.NullSink("chosen");
  bed.NullSink("after");
  CWaveOut out;
  out.EnumDevices();
  const int number = IndexOf(out.DeviceNames(), sink);
  EXPECT_EQ(out.SetDeviceName(sink), number);
  ASSERT_TRUE(bed.Unload(before));
  {  // The engine: the number found before names another device now.
    FakeLink link;
    AudioSettings settings;
    settings.outputDeviceServerName = sink;
    AudioEngine engine(link, nullptr, settings);
    engine.StartDevices(false);
    ASSERT_TRUE(engine.WaveOut() && engine.WaveOut()->IsOpen());
    EXPECT_EQ(engine.OutputDeviceName(), sink);
    const auto& names = engine.WaveOut()->DeviceNames();
    EXPECT_TRUE(size_t(number) >= names.size() || names[size_t(number)] != sink);
    engine.StopAll();
  }
  Tape heard;
  ASSERT_TRUE(heard.Start(sink + ".monitor"));
  ASSERT_TRUE(out.Start()) << out.LastError();
  const auto tone = Tone(500, 10000, 960);  // whole periods: block after block, one tone
  // The blocks (60 ms each) are written by the clock, four ahead of it, so
  // that a late poll on a loaded machine leaves no silence in the tape.
  const auto started = std::chrono::steady_clock::now();
  int64_t written = 0;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const int64_t due = (std::chrono::steady_clock::now() - started) / 60ms + 4; written < due;
             ++written)
          out.Write(reinterpret_cast<const uint8_t*>(tone.data()), 1920);
        return heard.Size() >= 8000;
      },
      5s, 20ms));
  const auto s = heard.Take();
  EXPECT_GT(ToneShare(s.data(), s.size(), 500), 0.5);
  out.Stop();
  CWaveOut missing;
  missing.EnumDevices();
  EXPECT_EQ(missing.SetDeviceName("no_such_sink"), -1);
  EXPECT_FALSE(missing.Start());
}

TEST_F(AudioDeviceTest, SinkUnloadedMidStreamEndsPlaybackAndCaptureCleanly) {
  PulseTestBed bed;
  const std::string sink = bed.NullSink("gone", 48000, 2);
  const int module = bed.LastModule();
  CWaveOut out;
  out.EnumDevices();
  out.SetDevice(IndexOf(out.DeviceNames(), sink));
  ASSERT_TRUE(out.Start());
  std::atomic<int> blocks{0};
  std::vector<std::string> reports;
  CLoopbackCapture capture([&](const uint8_t*) { ++blocks; },
                           [&](const std::string& t) { reports.push_back(t); }, sink);
  ASSERT_TRUE(capture.Start());
  const auto tone = Tone(1000, 8000, 960);
  for (int i = 0; i < 5; ++i) out.Write(reinterpret_cast<const uint8_t*>(tone.data()), 1920);
  ASSERT_TRUE(bed.Unload(module));
  EXPECT_TRUE(waitUntil([&] { return !out.IsOpen() && !capture.Running(); }, 3s));
  EXPECT_FALSE(out.Write(reinterpret_cast<const uint8_t*>(tone.data()), 1920));
  capture.Stop();
  out.Stop();
  EXPECT_TRUE(out.Start() == false || out.IsOpen());  // the sink is gone: no crash, a plain result
  EXPECT_TRUE(reports.empty());
}

TEST_F(AudioDeviceTest, ComputerSoundOfAStereoSinkLeavesAsSixteenKilohertzBlocks) {
  PulseTestBed bed;
  const std::string sink = bed.NullSink("pc", 48000, 2);
  std::mutex m;
  std::vector<std::vector<int16_t>> blocks;
  CLoopbackCapture capture(
      [&](const uint8_t* b) {
        std::lock_guard lock(m);
        const auto* s = reinterpret_cast<const int16_t*>(b);
        blocks.emplace_back(s, s + 960);
      },
      nullptr, sink);
  ASSERT_TRUE(capture.Start());
  // Silence: no block.
  audio::AudioOutput out;
  ASSERT_TRUE(out.Start(sink));
  std::vector<int16_t> quiet(16000 / 2, 0);
  out.Write(reinterpret_cast<const uint8_t*>(quiet.data()), quiet.size() * 2);
  EXPECT_TRUE(waitUntil([&] { return out.Pending() == 0; }, 3s));
  {
    std::lock_guard lock(m);
    EXPECT_TRUE(blocks.empty());
  }
  const auto tone = Tone(1000, 12000, 16000);
  out.Write(reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * 2);
  ASSERT_TRUE(waitUntil(
      [&] {
        std::lock_guard lock(m);
        return blocks.size() >= 8;
      },
      5s));
  std::lock_guard lock(m);
  EXPECT_GT(ToneShare(blocks[5].data(), 960, 1000), 0.8);
}

TEST_F(AudioDeviceTest, InputModeZeroTakesNoComputerSound) {
  PulseTestBed bed;
  const std::string sink = bed.NullSink("pc0", 48000, 2);
  FakeLink link;
  AudioSettings s;
  s.computerSoundSink = sink;
  s.inputMode = 0;
  AudioEngine engine(link, nullptr, s);
  engine.StartComputerSound();
  ASSERT_TRUE(engine.HasComputerSound());
  audio::AudioOutput out;
  ASSERT_TRUE(out.Start(sink));
  const auto tone = Tone(1000, 12000, 8000);
  out.Write(reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * 2);
  ASSERT_TRUE(waitUntil([&] { return out.Pending() == 0; }, 3s));
  engine.MixCycle();  // nothing in the mixer's inputs: nothing sent
  EXPECT_EQ(link.SentCount(), 0u);
  engine.SetInputMode(1);
  out.Write(reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * 2);
  EXPECT_TRUE(waitUntil(
      [&] {
        engine.MixCycle();
        return link.SentCount() > 0;
      },
      5s));
  engine.StopAll();
}

TEST_F(AudioDeviceTest, ServerWithoutSinksOrNoServerAtAllFailsWithTheUsersTexts) {
  const std::string shared = std::getenv("PULSE_SERVER");
  struct Restore {
    std::string value;
    ~Restore() { ::setenv("PULSE_SERVER", value.c_str(), 1); }
  } restore{shared};
  EmptyServer empty;
  std::string why;
  if (!empty.Start(&why)) GTEST_SKIP() << why;
  for (const std::string& address : {empty.Address(), std::string("unix:/nonexistent/native")}) {
    ::setenv("PULSE_SERVER", address.c_str(), 1);
    std::vector<std::string> reports;
    CLoopbackCapture capture(nullptr, [&](const std::string& t) { reports.push_back(t); });
    EXPECT_FALSE(capture.Start());
    EXPECT_EQ(reports, std::vector<std::string>{CLoopbackCapture::kOpenFailed}) << address;
    // The whole audio start: every failure is a system message, nothing hangs.
    FakeLink link;
    ui::MessageWindow window;
    window.BindThread();
    std::vector<std::string> messages;
    window.On(wm::kSystemMessage, [&](ui::Message& m) {
      messages.push_back(*m.Payload<std::string>());
      return 0;
    });
    AudioSettings s;
    s.inputMode = 1;
    AudioEngine engine(link, &window, s);
    engine.StartDevices();
    window.DispatchPending();
    EXPECT_EQ(messages, (std::vector<std::string>{AudioEngine::kOutputFailed, AudioEngine::kInputFailed,
                                                  CLoopbackCapture::kOpenFailed}))
        << address;
    engine.StopAll();
  }
}

TEST_F(AudioDeviceTest, VolumeControlsFollowTheDeviceByName) {
  PulseTestBed bed;
  const std::string sink = bed.NullSink("speakerline");
  audio::VolumeControl volume, mute;
  std::atomic<int> notices{0};
  // A part of the description is enough.
  ASSERT_TRUE(volume.Open(audio::VolumeControl::Line::Speakers, audio::VolumeControl::Type::Volume,
                          sink.substr(0, sink.size() - 2), [&] { ++notices; }));
  EXPECT_EQ(volume.DeviceName(), sink);
  ASSERT_TRUE(mute.Open(audio::VolumeControl::Line::Speakers, audio::VolumeControl::Type::Mute, sink));
  struct Case {
    uint32_t set;
    int64_t read;
  } cases[] = {{0xFFFF, 0xFFFF}, {0x8000, 0x8000}, {0, 0}, {0x4000, 0x4000}};
  for (auto c : cases) {
    ASSERT_TRUE(volume.SetValue(c.set));
    EXPECT_NEAR(double(volume.GetValue()), double(c.read), 1.0) << c.set;
  }
  EXPECT_EQ(mute.GetValue(), 0);
  ASSERT_TRUE(mute.SetValue(1));
  EXPECT_EQ(mute.GetValue(), 1);
  audiotest::Run("pactl set-sink-volume " + sink + " 50%");
  EXPECT_TRUE(waitUntil([&] { return notices > 0; }, 3s));
  EXPECT_NEAR(double(volume.GetValue()), 0x8000, 2.0);
  int64_t left = 0, right = 0;
  EXPECT_EQ(volume.GetVolume(left, right), 1);
  EXPECT_EQ(right, 0);  // one channel
  volume.Close();
  EXPECT_EQ(volume.GetValue(), -1);
  EXPECT_EQ(audio::VolumeControl::FromServerVolume(audio::VolumeControl::ToServerVolume(12345)), 12345u);
}
