// Cost of one 10 ms frame (one far-end frame plus one microphone frame) at
// 16 kHz mono with every stage on, through the plug-in's exports and through
// the processing module called directly with the same settings. Prints
// microseconds per frame and the real-time factor (cost / 10 ms), the median
// of several runs.
//   echobox_bench [--frames N] [--runs R]
#include <webrtc/common.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "audioproc/EchoboxLoader.h"
#include "audioproc/SampleConvert.h"

namespace {

constexpr int kFrame = 160;
constexpr int kRate = 16000;
constexpr int kDelayMs = 60;

// A speech-like far end (tones under a syllable-rate envelope, with noise)
// and a microphone that holds its echo and a quieter near-end signal.
struct Signals {
  std::vector<int16_t> far, mic;
};

Signals MakeSignals(size_t frames) {
  Signals s;
  const size_t n = frames * kFrame, delay = kRate * kDelayMs / 1000;
  s.far.resize(n);
  s.mic.resize(n);
  uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / (1 << 24) - 0.5;
  };
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
    const double v =
        envelope * (0.3 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 660 * t) + 0.1 * noise());
    s.far[i] = static_cast<int16_t>(v * 32767 * 0.6);
  }
  for (size_t i = 0; i < n; ++i) {
    const double echo = i >= delay ? 0.5 * s.far[i - delay] : 0.0;
    const double nearEnd = 0.05 * 32767 * std::sin(2 * M_PI * 330 * i / kRate) * (i / (kRate * 2) % 2);
    s.mic[i] = static_cast<int16_t>(std::clamp(echo + nearEnd + 100 * noise(), -32768.0, 32767.0));
  }
  return s;
}

// The module with the plug-in's settings, everything on.
class DirectModule {
 public:
  DirectModule() {
    webrtc::Config config;
    config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    m_apm.reset(webrtc::AudioProcessing::Create(config));
    if (!m_apm) return;
    m_apm->high_pass_filter()->Enable(true);
    m_apm->echo_cancellation()->Enable(true);
    m_apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kModerate);
    m_apm->noise_suppression()->Enable(true);
    m_apm->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
    m_apm->gain_control()->enable_limiter(true);
    m_apm->gain_control()->Enable(true);
  }
  bool ok() const { return m_apm != nullptr; }
  void Playback(const int16_t* in) {
    float f[kFrame];
    echobox::ToFloat(in, f, kFrame);
    float* ch = f;
    m_apm->ProcessReverseStream(&ch, m_config, m_config, &ch);
  }
  void Capture(const int16_t* in, int16_t* out) {
    float f[kFrame];
    echobox::ToFloat(in, f, kFrame);
    float* ch = f;
    m_apm->set_stream_delay_ms(kDelayMs);
    m_apm->ProcessStream(&ch, m_config, m_config, &ch);
    echobox::ToSamples(f, out, kFrame);
  }

 private:
  std::unique_ptr<webrtc::AudioProcessing> m_apm;
  webrtc::StreamConfig m_config{kRate, 1, false};
};

template <typename Processor>
double MicrosecondsPerFrame(Processor& p, const Signals& s) {
  std::vector<int16_t> out(kFrame), far(kFrame), mic(kFrame);
  const size_t frames = s.far.size() / kFrame;
  const auto start = std::chrono::steady_clock::now();
  for (size_t k = 0; k < frames; ++k) {
    std::memcpy(far.data(), &s.far[k * kFrame], sizeof(int16_t) * kFrame);
    std::memcpy(mic.data(), &s.mic[k * kFrame], sizeof(int16_t) * kFrame);
    p.Playback(far.data());
    p.Capture(mic.data(), out.data());
  }
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  return took.count() / static_cast<double>(frames);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  size_t frames = 3000;
  int runs = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--frames")) frames = std::strtoul(argv[i + 1], nullptr, 10);
    if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
  }
  frames = std::max<size_t>(frames, 10);
  runs = std::max(runs, 1);

  echobox::EchoboxLoader plugin;
  if (!plugin.Load()) {
    std::fprintf(stderr, "cannot load %s beside this program: %s\n", echobox::EchoboxLoader::kLibraryName,
                 plugin.Error().c_str());
    return 1;
  }
  plugin.SetAll(1, 1, 1, 1);
  DirectModule direct;
  if (!direct.ok()) {
    std::fprintf(stderr, "cannot create the processing module\n");
    return 1;
  }
  const Signals signals = MakeSignals(frames);
  // Adapt both once before timing, so every run sees converged filters.
  MicrosecondsPerFrame(plugin, signals);
  MicrosecondsPerFrame(direct, signals);

  std::vector<double> viaPlugin, viaModule;
  for (int r = 0; r < runs; ++r) {  // interleaved, so both see the same machine load
    viaPlugin.push_back(MicrosecondsPerFrame(plugin, signals));
    viaModule.push_back(MicrosecondsPerFrame(direct, signals));
  }
  const double p = Median(viaPlugin), d = Median(viaModule);
  const double frameUs = 1e6 * kFrame / kRate;
  std::printf(
      "one 10 ms frame, 16 kHz mono, echo canceller + noise suppression + high-pass + gain control\n");
  std::printf("median of %d runs of %zu frames (far-end frame + microphone frame)\n", runs, frames);
  std::printf("%-28s %9.1f us/frame   real-time factor %.4f\n", "Echobox plug-in exports", p, p / frameUs);
  std::printf("%-28s %9.1f us/frame   real-time factor %.4f\n", "module called directly", d, d / frameUs);
  std::printf("%-28s %9.2f\n", "ratio plug-in / direct", p / d);
  return 0;
}
