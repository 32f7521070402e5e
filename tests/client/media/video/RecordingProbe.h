// Reads a recording back: its container, streams and packets as ffprobe
// sees them, and for the picture/sound sync test the times of the bright
// pictures and of the loud sound (decoded with libavformat).
#pragma once

#include <string>
#include <vector>

namespace recordingtest {

struct ProbedStream {
  std::string type;  // "video" or "audio"
  std::string codec;
  int sampleRate = 0;
  int channels = 0;
  int width = 0;  // pictures
  int height = 0;
  std::vector<double> pts;  // the packets' presentation times, in file order
};
struct Probe {
  bool ok = false;  // ffprobe read the file
  std::string format;
  double duration = 0;
  std::vector<ProbedStream> streams;
  const ProbedStream* Stream(const std::string& type) const;
};
Probe ProbeFile(const std::string& path);
// True when every packet's pts is above the one before it in that stream
// (the packets sorted by decoding order, which is file order here).
bool StrictlyIncreasing(const std::vector<double>& pts);

// Onsets (seconds) of pictures whose mean luma rises above `luma`, and of
// sound whose 10 ms RMS rises above `rms` (of full scale).
std::vector<double> FlashTimes(const std::string& path, double luma);
std::vector<double> BeepTimes(const std::string& path, double rms);

}  // namespace recordingtest
