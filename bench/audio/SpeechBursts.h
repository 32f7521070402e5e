// Mouth-to-ear timing with bursts of speech: a train of short bursts to
// play into a microphone, and the starts of the bursts found again in a
// recording (16 kHz mono). Speech, since the client's noise suppressor lets
// speech through but learns a repeated tone as noise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/EchoSignals.h"

namespace speechbursts {

using Samples = std::vector<int16_t>;
constexpr int kPerMs = 16;  // samples per millisecond at 16 kHz

// The starts of the bursts in `s`: the first 2 ms above -40 dBFS once it
// was below -50 dBFS for 150 ms (the rise between does not count).
inline std::vector<size_t> Onsets(const Samples& s) {
  std::vector<size_t> out;
  size_t quiet = 0;
  bool armed = false;
  for (size_t at = 0; at + 32 <= s.size(); at += 32) {
    const double db = echotest::EnergyDb(s, at, at + 32);
    if (armed && db > -40.0) out.push_back(at), armed = false;
    quiet = db < -50.0 ? quiet + 32 : 0;
    if (quiet >= 150 * kPerMs) armed = true;
  }
  return out;
}

// `count` bursts `period` samples apart: the first 125 ms of `speech` from
// where it starts, with a soft end.
inline Samples Bursts(int count, const Samples& speech, size_t period) {
  size_t from = 0;
  while (from < speech.size() && std::abs(int(speech[from])) < 3000) ++from;
  const size_t length = std::min<size_t>({2000, speech.size() - from, period});
  Samples s(size_t(count) * period, 0);
  for (int k = 0; k < count; ++k)
    for (size_t i = 0; i < length; ++i) {
      const double edge = std::min(1.0, double(length - i) / 160.0);
      s[size_t(k) * period + i] = int16_t(speech[from + i] * edge);
    }
  return s;
}

// The value at `p` (0..1) of sorted values; NaN when there are none.
inline double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return NAN;
  return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
}

}  // namespace speechbursts
