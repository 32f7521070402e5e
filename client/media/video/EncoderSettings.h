// The encoders' choices that depend only on their settings: the codec kind
// from its name, the camera's quantiser range by width, the screen's
// quantiser by quality mode, the recording pacing, and the thread count
// libx264 is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Codec kinds: the media header's codec byte and the decoders' choice.
namespace codec_kind {
constexpr int kMpeg4 = 0;
constexpr int kH264 = 1;
constexpr int kHevc = 2;
}  // namespace codec_kind

// "MPEG4" gives 0, "H264" gives 1, anything else keeps `current`.
int CodecKindFromName(std::string_view name, int current);

struct Quantisers {
  int qmin = 0;
  int qmax = 0;
  bool operator==(const Quantisers&) const = default;
};
// The camera's qmin and qmax for a picture width and a quantiser offset.
Quantisers CameraQuantisers(int width, int offset);
// The screen's quantiser (qmin = qmax) for quality mode 2, 3 or 4; nullopt
// for another mode (the encoder's defaults).
std::optional<int> ScreenQuantiser(int mode, int frameRate, int width);

// While a recording runs, a frame offered less than num/den of the frame
// interval after the last stamped one is skipped (camera 8/10, screen 7/10).
bool RecordingPacingSkips(int64_t lastStampUs, int64_t nowUs, int frameRate, int num, int den);

// Threads for libx264 at a picture size (an explicit count: the automatic
// one makes more threads than a 720p call gains from).
int EncoderThreads(int width, int height);
