// Conversion between the 16-bit samples of the client and the float samples
// of the processor (full scale 1.0). Out of range values are clamped, never
// wrapped, so a loud processed sample cannot flip sign.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace echobox {

inline float SampleToFloat(int16_t v) { return static_cast<float>(v) / 32768.0f; }

inline int16_t FloatToSample(float f) {
  const float v = f * 32768.0f;
  if (std::isnan(v)) return 0;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<int16_t>(v);  // truncation toward zero
}

inline void ToFloat(const int16_t* in, float* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = SampleToFloat(in[i]);
}

inline void ToSamples(const float* in, int16_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = FloatToSample(in[i]);
}

}  // namespace echobox
