#include "movie/MoviePicture.h"

namespace movie {

bool MoviePicture::Draw(const AVFrame& frame, render::VideoSurface& surface) {
  if (frame.width <= 0 || frame.height <= 0 || !surface.IsAlive()) return false;
  if (!m_scaler || frame.width != m_width || frame.height != m_height || frame.format != m_format) {
    m_scaler.reset(sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                  frame.width, frame.height, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr,
                                  nullptr));
    if (!m_scaler) return false;
    m_width = frame.width;
    m_height = frame.height;
    m_format = frame.format;
    m_bgrx.assign(static_cast<size_t>(m_width) * m_height * 4, 0);
    surface.Recreate(m_width, m_height);
  }
  uint8_t* planes[4] = {m_bgrx.data(), nullptr, nullptr, nullptr};
  int strides[4] = {m_width * 4, 0, 0, 0};
  if (sws_scale(m_scaler.get(), frame.data, frame.linesize, 0, m_height, planes, strides) != m_height)
    return false;
  return surface.Present(m_bgrx.data(), m_width, m_height);
}

}  // namespace movie
