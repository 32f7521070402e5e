// Decoded pictures of a movie drawn on a surface: any FFmpeg frame
// converted to the surface's 32-bit B, G, R, X rows at the frame's size.
#pragma once

#include <cstdint>
#include <vector>

#include "movie/FfmpegOwners.h"
#include "render/VideoSurface.h"

namespace movie {

class MoviePicture {
 public:
  // False when the frame does not convert or the surface is gone.
  bool Draw(const AVFrame& frame, render::VideoSurface& surface);

 private:
  ScalerPtr m_scaler;
  int m_width = 0, m_height = 0, m_format = -1;
  std::vector<uint8_t> m_bgrx;
};

}  // namespace movie
