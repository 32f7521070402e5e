// Decoded sound of a movie played on one sink: any FFmpeg frame resampled
// to the sound layer's 16 kHz mono 16-bit blocks and queued on its output.
// Without a sound server the frames are dropped (the picture still plays).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioOutput.h"
#include "movie/FfmpegOwners.h"

namespace movie {

class MovieSound {
 public:
  MovieSound() = default;
  ~MovieSound();
  MovieSound(const MovieSound&) = delete;
  MovieSound& operator=(const MovieSound&) = delete;

  // Sound that comes over a network in bursts: a third of a second held by
  // the server and a quarter of a second of silence before the first
  // block (and after running dry), so that a late packet is no gap.
  static constexpr audio::AudioOutput::Buffering kNetwork{6 * audio::kBlockBytes, 4 * audio::kBlockBytes,
                                                          audio::kBlockBytes, 0, 0};
  // On `sink` ("" the default). False when no sound server plays it.
  bool Open(const std::string& sink, audio::AudioOutput::Buffering buffering = audio::AudioOutput::kDeep);
  void Close();
  bool Playing() const { return m_output.Running(); }
  // A decoded frame; whole blocks go out, the rest waits for the next.
  void Play(const AVFrame& frame);
  // Seconds of sound written and not yet handed to the server.
  double Queued() const;
  // What is queued dropped (a seek).
  void Flush();

 private:
  bool configure(const AVFrame& frame);
  audio::AudioOutput m_output;
  ResamplerPtr m_resampler;
  int m_rate = 0, m_format = -1;
  AVChannelLayout m_layout{};
  std::vector<uint8_t> m_pending;  // less than a block
};

}  // namespace movie
