#include "support/EchoSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace echotest {

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::error_code ec;
    const auto candidate = std::filesystem::path(dir) / program;
    if (std::filesystem::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

const char* kRawFormat = "-t raw -r 16000 -e signed -b 16 -c 1";

}  // namespace

SignalMaker::SignalMaker(std::filesystem::path folder) : m_folder(std::move(folder)) {}

bool SignalMaker::ToolsPresent() {
  if (!OnPath("espeak-ng")) {
    m_error = "espeak-ng is not on PATH (Debian package espeak-ng, listed in scripts/packages/echobox.txt)";
    return false;
  }
  if (!OnPath("sox")) {
    m_error = "sox is not on PATH (Debian package sox, listed in scripts/packages/echobox.txt)";
    return false;
  }
  return true;
}

bool SignalMaker::run(const std::string& command) {
  const auto errors = m_folder / "errors.txt";
  const int status = std::system((command + " 2>" + Quoted(errors)).c_str());
  if (status == 0) return true;
  std::ifstream in(errors);
  m_error = "`" + command + "` failed: " + std::string(std::istreambuf_iterator<char>(in), {});
  return false;
}

bool SignalMaker::readRaw(const std::filesystem::path& file, Samples& out) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.empty()) {
    m_error = "no samples in " + file.string();
    return false;
  }
  out.resize(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                  (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return true;
}

bool SignalMaker::Speech(const std::string& voice, const std::string& text, Samples& out) {
  if (!ToolsPresent()) return false;
  const std::string n = std::to_string(++m_count);
  const auto wav = m_folder / ("speech" + n + ".wav");
  const auto raw = m_folder / ("speech" + n + ".raw");
  const auto textFile = m_folder / ("speech" + n + ".txt");
  std::ofstream(textFile) << text;
  return run("espeak-ng -v " + voice + " -w " + Quoted(wav) + " -f " + Quoted(textFile)) &&
         run("sox -R " + Quoted(wav) + " " + kRawFormat + " " + Quoted(raw)) && readRaw(raw, out);
}

bool SignalMaker::EchoPath(const Samples& in, double delaySeconds, double gainDb, int lowPassHz,
                           Samples& out) {
  if (!ToolsPresent()) return false;
  const std::string n = std::to_string(++m_count);
  const auto src = m_folder / ("dry" + n + ".raw");
  const auto dst = m_folder / ("wet" + n + ".raw");
  {
    std::ofstream f(src, std::ios::binary);
    for (int16_t v : in) {
      const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
      f.write(b, 2);
    }
  }
  std::ostringstream effects;
  effects << "delay " << delaySeconds << " gain " << gainDb << " lowpass " << lowPassHz;
  return run(std::string("sox -R ") + kRawFormat + " " + Quoted(src) + " " + kRawFormat + " " + Quoted(dst) +
             " " + effects.str()) &&
         readRaw(dst, out);
}

bool SignalMaker::WhiteNoise(double seconds, double gainDb, Samples& out) {
  if (!ToolsPresent()) return false;
  const auto dst = m_folder / ("noise" + std::to_string(++m_count) + ".raw");
  std::ostringstream effects;
  effects << "synth " << seconds << " whitenoise gain " << gainDb;
  return run(std::string("sox -R -n ") + kRawFormat + " " + Quoted(dst) + " " + effects.str()) &&
         readRaw(dst, out);
}

double EnergyDb(const Samples& s, size_t begin, size_t end) {
  end = std::min(end, s.size());
  if (begin >= end) return -200.0;
  double sum = 0;
  for (size_t i = begin; i < end; ++i) sum += static_cast<double>(s[i]) * s[i];
  const double mean = sum / static_cast<double>(end - begin) / (32768.0 * 32768.0);
  return 10.0 * std::log10(mean + 1e-20);
}

double Correlation(const Samples& early, const Samples& later, size_t begin, size_t end, size_t maxLag) {
  end = std::min(end, early.size());
  double best = 0.0;
  for (size_t lag = 0; lag <= maxLag; ++lag) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = begin; i < end && i + lag < later.size(); ++i) {
      const double a = early[i], b = later[i + lag];
      ab += a * b;
      aa += a * a;
      bb += b * b;
    }
    if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
  }
  return best;
}

Samples Mix(const Samples& a, const Samples& b) {
  Samples out(std::max(a.size(), b.size()));
  for (size_t i = 0; i < out.size(); ++i) {
    const int v = (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
    out[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
  }
  return out;
}

Samples Normalised(const Samples& s, double peak) {
  int maxAbs = 1;
  for (int16_t v : s) maxAbs = std::max(maxAbs, std::abs(static_cast<int>(v)));
  const double scale = peak * 32767.0 / maxAbs;
  Samples out(s.size());
  for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<int16_t>(std::lround(s[i] * scale));
  return out;
}

Samples Fit(Samples s, size_t length) {
  s.resize(length / kFrame * kFrame, 0);
  return s;
}

size_t Seconds(double s) { return static_cast<size_t>(s * kRateHz) / kFrame * kFrame; }

std::pair<size_t, double> Align(const Samples& clean, const Samples& recorded, size_t from, size_t to) {
  auto decimate = [](const Samples& s) {
    std::vector<double> d(s.size() / 4);
    for (size_t i = 0; i < d.size(); ++i)
      d[i] = double(s[4 * i]) + s[4 * i + 1] + s[4 * i + 2] + s[4 * i + 3];
    return d;
  };
  const auto c = decimate(clean), r = decimate(recorded);
  auto corr = [](const std::vector<double>& a, const std::vector<double>& b, size_t lag) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size() && i + lag < b.size(); ++i) {
      ab += a[i] * b[i + lag];
      aa += a[i] * a[i];
      bb += b[i + lag] * b[i + lag];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
  };
  size_t best = from / 4;
  double bestC = -1;
  for (size_t lag = from / 4; lag < to / 4 && lag < r.size(); ++lag) {
    const double v = corr(c, r, lag);
    if (v > bestC) bestC = v, best = lag;
  }
  // The search above only tries lags in steps of four samples. Two samples
  // off turns a 2 kHz formant by a quarter period, so the figure would hang
  // on where the true lag falls between two steps: the lags around the best
  // step are tried one sample apart, the recording decimated from each.
  size_t bestLag = best * 4;
  for (size_t lag = bestLag > 3 ? bestLag - 3 : 0; lag <= bestLag + 3; ++lag) {
    if (lag == bestLag || lag < from || lag >= to || lag >= recorded.size()) continue;
    const Samples shifted(recorded.begin() + std::ptrdiff_t(lag), recorded.end());
    const double v = corr(c, decimate(shifted), 0);
    if (v > bestC) bestC = v, bestLag = lag;
  }
  return {bestLag, bestC};
}

double Carried(const Samples& clean, const Samples& recorded, size_t from) {
  constexpr size_t kPart = 4000;
  std::vector<double> parts;
  for (size_t at = 0; at + kPart <= clean.size(); at += kPart) {
    if (echotest::EnergyDb(clean, at, at + kPart) < -40.0) continue;  // a pause
    const Samples part(clean.begin() + std::ptrdiff_t(at), clean.begin() + std::ptrdiff_t(at + kPart));
    parts.push_back(Align(part, recorded, from + at, from + at + 16000).second);
  }
  if (parts.empty()) return 0;
  std::sort(parts.begin(), parts.end());
  return parts[parts.size() / 2];
}

}  // namespace echotest
