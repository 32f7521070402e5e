#include "client/media/video/EncoderSettings.h"

#include <algorithm>
#include <thread>

int CodecKindFromName(std::string_view name, int current) {
  if (name == "MPEG4") return codec_kind::kMpeg4;
  if (name == "H264") return codec_kind::kH264;
  return current;
}

Quantisers CameraQuantisers(int width, int offset) {
  if (width < 640) return {offset + 21, offset + 23};
  if (width <= 720) return {offset + 24, offset + 28};
  return {offset + 27, offset + 31};
}

std::optional<int> ScreenQuantiser(int mode, int frameRate, int width) {
  switch (mode) {
    case 2: {
      if (width > 2048) return 29;
      if (frameRate < 6) return 20;
      if (frameRate <= 8) return 23;
      if (frameRate <= 11) return 25;
      if (frameRate <= 15) return 26;
      if (frameRate <= 17) return 27;
      if (frameRate <= 20) return 28;
      return 29;
    }
    case 3:
      return 30;
    case 4:
      return 40;
    default:
      return std::nullopt;
  }
}

bool RecordingPacingSkips(int64_t lastStampUs, int64_t nowUs, int frameRate, int num, int den) {
  if (lastStampUs < 0 || frameRate <= 0) return false;
  const int64_t threshold = (1000000 / frameRate) * num / den;
  return nowUs - lastStampUs < threshold;
}

int EncoderThreads(int width, int height) {
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const int64_t pixels = int64_t(width) * height;
  const int wanted = pixels <= 640 * 480 ? 1 : pixels <= 1280 * 720 ? 2 : 4;
  return std::clamp(wanted, 1, cores);
}
