// Outside input of the viewing library: a movie's stream parameters and its
// packets as the network brings them. The input is the 240-byte parameter
// block (short inputs are padded with zeros), then packets, each a kind
// byte (0 audio, 1 video, 2 video key frame, 3 the decoders made again from
// the block) and a 32-bit little-endian length, then its bytes. The
// decoders are made from the block as the client makes them (its codec
// data lengths clamped to 100 bytes), and every packet is decoded before
// the next input.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movie/MovieFormats.h"
#include "movie/MovieViewer.h"
#include "render/MemorySurface.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

struct Viewer {
  render::MemorySurface surface{{64, 48}};
  movie::MovieViewer viewer{false};
  Viewer() { av_log_set_level(AV_LOG_QUIET); }
};

void Init(movie::MovieViewer& v, render::MemorySurface& surface, const MovieStreamParams& p) {
  v.InitAudio(p.audioD, p.audioA, p.audioB, p.audioC, p.audioData,
              std::clamp(p.audioDataLength, 0, MOVIE_CODEC_DATA_MAX), p.audioE, -1);
  v.InitVideo(p.videoA, p.videoB, p.videoC, p.videoData,
              std::clamp(p.videoDataLength, 0, MOVIE_CODEC_DATA_MAX), nullptr);
  v.SetSurface(&surface);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Viewer* v = new Viewer;  // kept for the process: its thread runs on
  MovieStreamParams p{};
  std::memcpy(&p, data, std::min(size, sizeof p));
  Init(v->viewer, v->surface, p);
  size_t at = sizeof p;
  while (at + 5 <= size) {
    const uint8_t kind = data[at];
    uint32_t length;
    std::memcpy(&length, data + at + 1, 4);
    at += 5;
    const size_t n = std::min<size_t>(length, size - at);
    switch (kind % 4) {
      case 0:
        v->viewer.Audio(data + at, static_cast<int>(n));
        break;
      case 1:
      case 2:
        v->viewer.Video(data + at, static_cast<int>(n), kind % 4 == 2);
        break;
      default:
        Init(v->viewer, v->surface, p);
        break;
    }
    at += n;
    v->viewer.WaitDrained(std::chrono::seconds(10));
  }
  v->viewer.WaitDrained(std::chrono::seconds(10));
  // MOVIE_FUZZ_VERBOSE=1 shows what the seeds decode to.
  if (std::getenv("MOVIE_FUZZ_VERBOSE"))
    std::fprintf(stderr, "%zu bytes: %d pictures, %d sound frames so far\n", size, v->viewer.Pictures(),
                 v->viewer.SoundFrames());
  v->viewer.Close();
  return 0;
}
