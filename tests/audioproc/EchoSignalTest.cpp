// The processor on real signals: speech from espeak-ng, an echo path and
// white noise from sox, 10 ms frames as the client passes them (one far-end
// frame, then the microphone frame that carries its echo).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "audioproc/EchoProcessor.h"
#include "audioproc/EchoboxLoader.h"
#include "support/EchoSignals.h"
#include "support/TestSupport.h"

namespace {

using echobox::EchoProcessor;
using namespace echotest;

const char* kFarText =
    "The quarterly report shows that our sales grew in every region. We expect the new factory to open "
    "early next spring, and the team will hire forty engineers. Please send your comments before the "
    "meeting on Friday afternoon.";
const char* kNearText = "Hello, can you hear me? I think the line is clear now, so let us begin.";

// A call: the far end talks (its speech said `repeats` times) while the
// microphone picks up only its echo, delayed, attenuated and low-passed like
// a small loudspeaker in a room; then the far end is silent and the near end
// talks.
struct EchoPath {
  double delaySeconds = 0.06;
  double gainDb = -6.0;
  int lowPassHz = 3400;
  int repeats = 1;
};

struct Scene {
  Samples far, mic;
  size_t echoBegin = 0, echoEnd = 0;  // echo only, over the last 8 s of far speech
  size_t nearBegin = 0, nearEnd = 0;  // near-end voice only
};

class EchoSignals : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new testsupport::TempDir();
    SignalMaker maker(s_dir->path());
    if (!maker.Speech("en-us", kFarText, s_farSpeech) || !maker.Speech("en-us+f3", kNearText, s_nearSpeech) ||
        !maker.WhiteNoise(6.0, -20.0, s_noise)) {
      s_error = maker.Error();
      return;
    }
    s_farSpeech = Normalised(s_farSpeech, 0.5);
    s_nearSpeech = Normalised(s_nearSpeech, 0.4);
    s_noise = Fit(s_noise, s_noise.size());
    if (!MakeScene(EchoPath{}, s_scene, s_error)) return;
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(s_error.empty()) << s_error; }

  static bool MakeScene(const EchoPath& path, Scene& s, std::string& error) {
    Samples far;
    for (int i = 0; i < path.repeats; ++i) far.insert(far.end(), s_farSpeech.begin(), s_farSpeech.end());
    s.echoEnd = Seconds(static_cast<double>(far.size()) / kRateHz);
    s.echoBegin = s.echoEnd - Seconds(8.0);
    s.nearBegin = s.echoEnd + Seconds(0.5);
    s.nearEnd = s.nearBegin + s_nearSpeech.size();
    const size_t total = s.nearEnd + Seconds(0.5);
    s.far = Fit(far, total);
    SignalMaker maker(s_dir->path());
    Samples echo;
    if (!maker.EchoPath(s.far, path.delaySeconds, path.gainDb, path.lowPassHz, echo)) {
      error = maker.Error();
      return false;
    }
    Samples nearTrack(s.nearBegin, 0);
    nearTrack.insert(nearTrack.end(), s_nearSpeech.begin(), s_nearSpeech.end());
    s.mic = Fit(Mix(Fit(echo, total), nearTrack), total);
    return true;
  }

  template <typename Processor>
  static Samples Run(Processor& p, const Samples& far, const Samples& mic) {
    Samples out(mic.size());
    Samples farFrame(kFrame, 0);
    for (size_t at = 0; at + kFrame <= mic.size(); at += kFrame) {
      std::copy(far.begin() + at, far.begin() + at + kFrame, farFrame.begin());
      p.Playback(farFrame.data());
      p.Capture(const_cast<int16_t*>(mic.data() + at), out.data() + at);
    }
    return out;
  }
  static Samples RunMicOnly(EchoProcessor& p, const Samples& mic) {
    return Run(p, Samples(mic.size(), 0), mic);
  }

  static double EchoReductionDb(const Samples& out, const Scene& s = s_scene) {
    return EnergyDb(s.mic, s.echoBegin, s.echoEnd) - EnergyDb(out, s.echoBegin, s.echoEnd);
  }
  static double NearLossDb(const Samples& out, const Scene& s = s_scene) {
    return EnergyDb(s.mic, s.nearBegin, s.nearEnd) - EnergyDb(out, s.nearBegin, s.nearEnd);
  }

  static testsupport::TempDir* s_dir;
  static std::string s_error;
  static Samples s_farSpeech, s_nearSpeech, s_noise;
  static Scene s_scene;  // the default echo path
};

testsupport::TempDir* EchoSignals::s_dir = nullptr;
std::string EchoSignals::s_error;
Samples EchoSignals::s_farSpeech, EchoSignals::s_nearSpeech, EchoSignals::s_noise;
Scene EchoSignals::s_scene;

TEST_F(EchoSignals, CancellerRemovesTheEchoAndKeepsTheNearVoice) {
  // Echo paths near the delay the processor reports converge within a few
  // seconds; one far from it needs the canceller to find the delay itself,
  // which takes longer speech.
  struct Case {
    EchoPath path;
    bool aec;
  };
  const Case cases[] = {
      {{0.06, -6.0, 3400, 1}, true}, {{0.06, -6.0, 3400, 1}, false}, {{0.02, -12.0, 4000, 1}, true},
      {{0.15, -3.0, 2500, 1}, true}, {{0.30, -6.0, 3000, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.path.delaySeconds << " s, gain " << c.path.gainDb
                                    << " dB, low-pass " << c.path.lowPassHz << " Hz, canceller "
                                    << (c.aec ? "on" : "off"));
    Scene scene;
    std::string error;
    ASSERT_TRUE(MakeScene(c.path, scene, error)) << error;
    EchoProcessor p;
    p.SetAll(c.aec, true, 1, false);
    const Samples out = Run(p, scene.far, scene.mic);
    const double reduction = EchoReductionDb(out, scene);
    const double nearLoss = NearLossDb(out, scene);
    const double nearCorr = Correlation(scene.mic, out, scene.nearBegin, scene.nearEnd);
    std::printf(
        "delay %.2f s, canceller %d: echo reduced %.1f dB, near voice lost %.1f dB, correlation %.2f\n",
        c.path.delaySeconds, c.aec, reduction, nearLoss, nearCorr);
    if (c.aec) {
      EXPECT_GE(reduction, 15.0);
    } else {
      EXPECT_LT(reduction, 6.0);
    }
    EXPECT_LT(nearLoss, 6.0);
    EXPECT_GT(nearCorr, 0.7);
  }
}

TEST_F(EchoSignals, PluginCancelsTheEchoThroughItsExports) {
  // The plug-in is one process-wide processor: each path is a fresh process.
  // The second path lies beyond the plain filter and away from the delay the
  // processor reports, so only the longer filter with its own delay
  // estimation cancels it: options the plug-in must really hand to the
  // audio-processing library.
  for (const EchoPath path : {EchoPath{0.06, -6.0, 3400, 1}, EchoPath{0.15, -3.0, 2500, 1}}) {
    SCOPED_TRACE(testing::Message() << "delay " << path.delaySeconds << " s");
    Scene scene;
    std::string error;
    ASSERT_TRUE(MakeScene(path, scene, error)) << error;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      echobox::EchoboxLoader loader;
      if (!loader.Load()) ::_exit(2);
      loader.SetAll(1, 1, 1, 0);
      const Samples out = Run(loader, scene.far, scene.mic);
      std::printf("plug-in, delay %.2f s: echo reduced %.1f dB, near voice lost %.1f dB\n", path.delaySeconds,
                  EchoReductionDb(out, scene), NearLossDb(out, scene));
      std::fflush(stdout);
      ::_exit(EchoReductionDb(out, scene) >= 15.0 && NearLossDb(out, scene) < 6.0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

TEST_F(EchoSignals, NoiseSuppressionLowersWhiteNoise) {
  EchoProcessor off;
  off.SetAll(false, false, 1, false);
  const size_t from = Seconds(2.0), to = s_noise.size();
  const double offDb = EnergyDb(RunMicOnly(off, s_noise), from, to);
  double previousDb = offDb;
  for (unsigned level = 0; level <= 3; ++level) {
    EchoProcessor on;
    on.SetAll(false, true, level, false);
    const double onDb = EnergyDb(RunMicOnly(on, s_noise), from, to);
    std::printf("noise level %u: %.1f dB off, %.1f dB on\n", level, offDb, onDb);
    // Each level suppresses more than the one below it.
    EXPECT_LT(onDb, previousDb - (level == 0 ? 3.0 : 1.0)) << "level " << level;
    previousDb = onDb;
  }
}

TEST_F(EchoSignals, OutputNeverClipsAndGainControlLiftsQuietSpeech) {
  struct Case {
    double peak;  // of the near-end voice
  };
  Samples nearOnly(s_scene.mic.size(), 0);
  std::copy(s_scene.mic.begin() + s_scene.nearBegin, s_scene.mic.begin() + s_scene.nearEnd,
            nearOnly.begin() + s_scene.nearBegin);
  for (const Case c : {Case{1.0}, Case{0.9}, Case{0.02}}) {
    SCOPED_TRACE(c.peak);
    const Samples mic = Mix(Fit(s_scene.mic, s_scene.nearBegin), Normalised(nearOnly, c.peak));
    EchoProcessor all;
    all.SetAll(true, true, 1, true);
    const Samples out = Run(all, s_scene.far, mic);
    const auto clipped =
        std::count_if(out.begin(), out.end(), [](int16_t v) { return v == 32767 || v == -32768; });
    EXPECT_EQ(clipped, 0);
    if (c.peak < 0.1) {
      EchoProcessor plain;
      plain.SetAll(true, true, 1, false);
      const Samples quiet = Run(plain, s_scene.far, mic);
      const double lift = EnergyDb(out, s_scene.nearBegin, s_scene.nearEnd) -
                          EnergyDb(quiet, s_scene.nearBegin, s_scene.nearEnd);
      std::printf("gain control lifts quiet speech by %.1f dB\n", lift);
      EXPECT_GT(lift, 4.0);
    }
  }
}

}  // namespace
