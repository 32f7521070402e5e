// The processor and the plug-in's exports without signals: conversions,
// settings rules, pass-through when there is no module, the loader.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "audioproc/EchoProcessor.h"
#include "audioproc/EchoboxLoader.h"
#include "audioproc/SampleConvert.h"

namespace {

using echobox::EchoProcessor;
using echobox::EchoSettings;

TEST(EchoboxConvert, FloatToSampleClampsWithoutWrapAround) {
  struct Case {
    float in;
    int16_t out;
  };
  const Case cases[] = {
      {0.0f, 0},      {0.5f, 16384},     {-0.5f, -16384},     {32767.0f / 32768, 32767},
      {1.0f, 32767},  {1.5f, 32767},     {-1.0f, -32768},     {-1.5f, -32768},
      {1e30f, 32767}, {-1e30f, -32768},  {INFINITY, 32767},   {-INFINITY, -32768},
      {NAN, 0},       {1.9f / 32768, 1}, {-1.9f / 32768, -1},  // truncated toward zero
  };
  for (const Case& c : cases) EXPECT_EQ(echobox::FloatToSample(c.in), c.out) << "in " << c.in;
  for (int v : {-32768, -1, 0, 1, 12345, 32767})
    EXPECT_EQ(echobox::FloatToSample(echobox::SampleToFloat(static_cast<int16_t>(v))), v);
}

void Ramp(int16_t* frame) {
  for (int i = 0; i < EchoProcessor::kFrameSamples; ++i) frame[i] = static_cast<int16_t>(i * 97 - 7000);
}

TEST(EchoboxProcessor, WithoutModuleCaptureCopiesInputAndSettersDoNothing) {
  EchoProcessor p(EchoProcessor::Module::kNone);
  EXPECT_FALSE(p.HasModule());
  int16_t in[EchoProcessor::kFrameSamples], out[EchoProcessor::kFrameSamples];
  Ramp(in);
  for (int16_t& v : out) v = 0x5a5a;  // stale contents must not survive
  p.SetAll(false, false, 3, true);
  p.SetEchoCancel(true);
  p.SetNoiseSuppress(true, 2);
  p.SetGainControl(false);
  EXPECT_FALSE(p.Playback(in));
  EXPECT_FALSE(p.Capture(in, out));
  EXPECT_TRUE(std::equal(in, in + EchoProcessor::kFrameSamples, out));
  EXPECT_FALSE(p.SettingsApplied());
}

TEST(EchoboxProcessor, DefaultsAndSettingRules) {
  EchoProcessor p;
  ASSERT_TRUE(p.HasModule());
  EXPECT_TRUE(p.SettingsApplied());
  EXPECT_EQ(p.Settings(), (EchoSettings{true, true, true, 1, false}));

  p.SetNoiseSuppress(false, 7);  // a level above 3 keeps the level in force
  EXPECT_EQ(p.Settings(), (EchoSettings{true, true, false, 1, false}));
  p.SetNoiseSuppress(true, 3);
  EXPECT_EQ(p.Settings(), (EchoSettings{true, true, true, 3, false}));
  p.SetAll(false, true, 9, true);
  EXPECT_EQ(p.Settings(), (EchoSettings{true, false, true, 3, true}));
  p.SetAll(true, false, 0, false);
  EXPECT_EQ(p.Settings(), (EchoSettings{true, true, false, 0, false}));
  p.SetEchoCancel(false);
  p.SetGainControl(true);
  EXPECT_EQ(p.Settings(), (EchoSettings{true, false, false, 0, true}));
  EXPECT_TRUE(p.SettingsApplied());
}

TEST(EchoboxProcessor, EveryCaptureFrameIsProcessedAndWritten) {
  // The canceller refuses a frame that was not told its delay; the processor
  // must tell it before every frame, so no frame passes unprocessed.
  EchoProcessor p;
  int16_t in[EchoProcessor::kFrameSamples], out[EchoProcessor::kFrameSamples];
  for (int k = 0; k < 200; ++k) {
    Ramp(in);
    for (int16_t& v : out) v = 0x5a5a;
    ASSERT_TRUE(p.Playback(in)) << "frame " << k;
    ASSERT_TRUE(p.Capture(in, out)) << "frame " << k;
    EXPECT_EQ(std::count(out, out + EchoProcessor::kFrameSamples, int16_t(0x5a5a)), 0);
  }
  // In place, as the client may pass one buffer.
  Ramp(in);
  EXPECT_TRUE(p.Capture(in, in));
}

TEST(EchoboxProcessor, CaptureAndPlaybackThreadsWithSettingChanges) {
  EchoProcessor p;
  std::atomic<int> failures{0};
  constexpr int kFrames = 1500;
  std::thread playback([&] {
    int16_t frame[EchoProcessor::kFrameSamples];
    for (int k = 0; k < kFrames; ++k) {
      for (int i = 0; i < EchoProcessor::kFrameSamples; ++i)
        frame[i] = static_cast<int16_t>((i * k) % 20000 - 10000);
      if (!p.Playback(frame)) ++failures;
    }
  });
  std::thread settings([&] {
    for (int k = 0; k < 300; ++k) p.SetAll(k % 2, k % 3 != 0, static_cast<unsigned>(k % 5), k % 4 == 0);
  });
  int16_t in[EchoProcessor::kFrameSamples], out[EchoProcessor::kFrameSamples];
  for (int k = 0; k < kFrames; ++k) {
    Ramp(in);
    if (!p.Capture(in, out)) ++failures;
  }
  playback.join();
  settings.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(p.SettingsApplied());
}

TEST(EchoboxLoader, ResolvesAllExportsOfThePluginBesideTheProgram) {
  echobox::EchoboxLoader loader;
  ASSERT_TRUE(loader.Load()) << loader.Error();
  EXPECT_TRUE(loader.Loaded());
  EXPECT_TRUE(loader.Error().empty());
  short in[kEchoboxFrameSamples], out[kEchoboxFrameSamples];
  Ramp(in);
  loader.SetAll(1, 1, 1, 0);
  loader.SetAec(1);
  loader.SetNs(1, 7);
  loader.SetAgc2(0);
  for (int k = 0; k < 20; ++k) {
    loader.Playback(in);
    loader.Capture(in, out);
  }
  // The high-pass filter alone changes a ramp: the frame was processed.
  EXPECT_FALSE(std::equal(in, in + kEchoboxFrameSamples, out));
}

TEST(EchoboxLoader, MissingLibraryOrExportLeavesTheMicrophoneUnprocessed) {
  const auto folder = echobox::EchoboxLoader::ProgramFolder();
  const std::filesystem::path cases[] = {
      folder / "libNoSuchEchobox.so",   // no library
      folder / "libPartialEchobox.so",  // a library with only some of the exports
  };
  for (const auto& file : cases) {
    SCOPED_TRACE(file.string());
    echobox::EchoboxLoader loader;
    EXPECT_FALSE(loader.LoadFrom(file));
    EXPECT_FALSE(loader.Loaded());
    EXPECT_FALSE(loader.Error().empty());
    short in[kEchoboxFrameSamples], out[kEchoboxFrameSamples];
    Ramp(in);
    std::fill(out, out + kEchoboxFrameSamples, short(0x5a5a));
    loader.SetAll(1, 1, 1, 1);
    loader.Playback(in);
    loader.Capture(in, out);
    EXPECT_TRUE(std::equal(in, in + kEchoboxFrameSamples, out));
  }
  EXPECT_TRUE(std::filesystem::exists(folder / "libPartialEchobox.so"));
}

}  // namespace
