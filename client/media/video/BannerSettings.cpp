#include "client/media/video/BannerSettings.h"

uint32_t ColourRefToArgb(uint32_t c) {
  return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

uint32_t ArgbToColourRef(uint32_t a) { return (a & 0xFFu) << 16 | (a & 0xFF00u) | (a >> 16 & 0xFFu); }

void BannerSnapshot::Publish(BannerSettings settings) {
  auto next = std::make_shared<const BannerSettings>(std::move(settings));
  sys::MutexLock g(m_lock);
  m_current = std::move(next);
}

std::shared_ptr<const BannerSettings> BannerSnapshot::Current() const {
  sys::MutexLock g(m_lock);
  return m_current;
}

BannerLayout LayoutBanner(int width, int height, const BannerSettings& s, int scrollPosition,
                          double textWidth) {
  BannerLayout out;
  out.fontPixels = height / 14.0;
  out.align = s.alignment == 1   ? render::Align::Near
              : s.alignment == 2 ? render::Align::Far
                                 : render::Align::Center;
  const int step = (width / 320) * s.speed;
  const double y = s.atBottom ? height * 9 / 10 : 2;
  out.scrollPosition = scrollPosition;
  if (s.scrolling) {
    out.align = render::Align::Near;
    double x = scrollPosition - step;
    out.scrollPosition = int(x);
    if (x <= -textWidth) {
      x = width;
      out.scrollPosition = width;
    }
    out.text = {x, y, double(width) + 3000, double(height)};
  } else {
    out.text = {0, y, double(width), double(height)};
  }
  out.fillBand = !s.transparent;
  out.bandY = s.atBottom ? height * 9 / 10 : -2;
  out.bandHeight = height / 10;
  return out;
}
