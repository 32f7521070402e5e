// The movie libraries' sound through a real sound server: the viewing
// library fed by the sending one plays the movie's 1 kHz tone, and the
// music's 440 Hz, on the sink its output device names, which a null sink's
// monitor records, on a sound server of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <optional>

#include "MovieTestKit.h"
#include "PulseTestBed.h"
#include "audio/AudioDevices.h"
#include "audio/LoopbackSource.h"

using namespace movietest;
using namespace std::chrono_literals;

namespace {

// Power of `hz` relative to the signal's whole power (Goertzel).
double ToneShare(const std::vector<float>& s, double hz, int rate) {
  const double k = 2 * std::cos(2 * M_PI * hz / rate);
  double a = 0, b = 0, total = 0;
  for (float v : s) {
    const double c = v + k * a - b;
    b = a;
    a = c;
    total += double(v) * v;
  }
  const double power = a * a + b * b - k * a * b;
  return total > 0 ? 2 * power / (total * double(s.size())) : 0;
}

class MoviePlayLibrarySound : public audiotest::PulseTest {
 protected:
  void SetUp() override {
    audiotest::PulseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(push.Load()) << push.lib.Error();
    ASSERT_TRUE(view.Load()) << view.lib.Error();
    // The viewer is given its sink by the number in the server's list,
    // which the tests beside this one change on the shared server.
    std::string why;
    ASSERT_TRUE(sound.Start(&why)) << why;
    onSound.emplace(sound.Address());
  }
  void TearDown() override {
    if (push.setIsClose) push.setIsClose(1);
    if (push.close) push.close();
    if (view.close) view.close();
  }
  audiotest::EmptyServer sound;
  std::optional<audiotest::ServerScope> onSound;
  Reelpush push;
  Reelview view;
};

}  // namespace

TEST_F(MoviePlayLibrarySound, ViewerPlaysTheSendersToneOnTheChosenSink) {
  struct Case {
    const char* file;
    bool mp3;
    double hz;
  } cases[] = {{"movie3.mp4", false, 1000}, {"tone440.mp3", true, 440}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    audiotest::PulseTestBed bed;
    const std::string sink = bed.NullSink("movie_view", 48000, 2);
    ASSERT_FALSE(sink.empty());
    std::vector<audio::DeviceInfo> sinks;
    ASSERT_TRUE(audio::ListDevices(audio::DeviceKind::Sink, sinks));
    int device = -1;
    for (size_t i = 0; i < sinks.size(); ++i)
      if (sinks[i].name == sink) device = static_cast<int>(i);
    ASSERT_GE(device, 0);

    std::mutex lock;
    std::vector<float> heard;
    int rate = 0, channels = 0;
    audio::LoopbackSource monitor;
    ASSERT_EQ(monitor.Start(sink,
                            [&](const float* samples, size_t frames, bool silent) {
                              if (silent || !samples) return;
                              std::lock_guard<std::mutex> g(lock);
                              for (size_t i = 0; i < frames; ++i) heard.push_back(samples[i * channels]);
                            }),
              audio::LoopbackSource::StartResult::kStarted)
        << monitor.Error();
    rate = monitor.Format().rate;
    channels = monitor.Format().channels;

    Relay relay(view, nullptr, device);
    Collector c;
    c.forward = [&](const Handed& h) { relay.Handle(h); };
    push.setIsClose(0);
    push.close();
    push.setSendData(1);
    push.play(Media(k.file).c_str(), k.mp3 ? 1 : 0, const_cast<ReelpushSink*>(c.Sink()));
    // A second of sound after the first that is heard.
    const size_t want = static_cast<size_t>(rate);
    ASSERT_TRUE(c.WaitFor(
        [&] {
          std::lock_guard<std::mutex> g(lock);
          size_t loud = 0;
          for (float v : heard) loud += std::abs(v) > 0.01f;
          return loud > want;
        },
        10s));
    monitor.Stop();
    std::vector<float> tail;
    {
      std::lock_guard<std::mutex> g(lock);
      auto first = std::find_if(heard.begin(), heard.end(), [](float v) { return std::abs(v) > 0.01f; });
      tail.assign(first, std::min(heard.end(), first + static_cast<std::ptrdiff_t>(want)));
    }
    const double share = ToneShare(tail, k.hz, rate);
    std::printf("%s: %.0f Hz carries %.2f of the viewer's sound\n", k.file, k.hz, share);
    EXPECT_GT(share, 0.6);
    push.setIsClose(1);
    push.close();
    view.close();
  }
}
