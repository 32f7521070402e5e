// Real test signals for the echo tests: speech spoken by espeak-ng, an echo
// path (delay, gain, low-pass) and white noise made by sox, all as 16 kHz
// mono 16-bit samples, plus the energy measures the tests compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace echotest {

using Samples = std::vector<int16_t>;

constexpr int kRateHz = 16000;
constexpr size_t kFrame = 160;

// Runs espeak-ng and sox in a scratch folder. Every call returns false with
// Error() saying why (a tool missing from PATH, or its message).
class SignalMaker {
 public:
  explicit SignalMaker(std::filesystem::path folder);

  // True when espeak-ng and sox are both on PATH; else Error() names the
  // missing one and the package that brings it.
  bool ToolsPresent();
  bool Speech(const std::string& voice, const std::string& text, Samples& out);
  // `in` through delay, gain and a low-pass filter; the result is longer
  // than `in` by the delay.
  bool EchoPath(const Samples& in, double delaySeconds, double gainDb, int lowPassHz, Samples& out);
  bool WhiteNoise(double seconds, double gainDb, Samples& out);
  const std::string& Error() const { return m_error; }

 private:
  bool run(const std::string& command);
  bool readRaw(const std::filesystem::path& file, Samples& out);
  std::filesystem::path m_folder;
  std::string m_error;
  int m_count = 0;
};

// Mean square of samples [begin, end) in dB relative to full scale.
double EnergyDb(const Samples& s, size_t begin, size_t end);
// Largest normalised cross-correlation of `later` (shifted back by 0 to
// maxLag samples, as processing may delay it) with `early` over [begin, end).
double Correlation(const Samples& early, const Samples& later, size_t begin, size_t end, size_t maxLag = 480);
// a + b, saturated to 16 bits, as long as the longer one.
Samples Mix(const Samples& a, const Samples& b);
// `s` scaled so that its peak is `peak` (0..1 of full scale).
Samples Normalised(const Samples& s, double peak);
// `s` padded with silence (or cut) to `length` samples, whole frames.
Samples Fit(Samples s, size_t length);
size_t Seconds(double s);

// The lag (in samples) at which `recorded` best matches `clean`, searched
// in [from, to) on a 4:1 decimation (to four samples); the correlation
// there.
std::pair<size_t, double> Align(const Samples& clean, const Samples& recorded, size_t from, size_t to);
// How well `recorded` carries `clean`, which it holds from about `from` on
// (within a second): the median of the best correlations of each spoken
// quarter second of `clean`, each aligned on its own, so that a playback
// that slips by a block, or catches up by shortening one on a loaded
// machine, spoils one short part rather than half a second of speech.
double Carried(const Samples& clean, const Samples& recorded, size_t from);

}  // namespace echotest
