#include "client/content/PageImages.h"

#include <cmath>

namespace {

int scaled(int size, double factor) { return static_cast<int>(size * factor); }

}  // namespace

void PageImages::ApplyZoom() {
  unscaled = page;
  hasUnscaled = true;
  page.Resample(scaled(unscaled.Width(), zoom), scaled(unscaled.Height(), zoom));
}

std::vector<uint8_t> PageImages::Zoom(double factor, bool& jpeg) {
  zoom = factor;
  const bool enabled = page.Enabled();
  if (hasUnscaled) {
    page = unscaled;
  } else {
    unscaled = page;
    hasUnscaled = true;
  }
  page.SetEnabled(enabled);
  page.Resample(scaled(unscaled.Width(), factor), scaled(unscaled.Height(), factor));
  const PageImage::Format own = page.GetFormat();
  jpeg = own != PageImage::Format::Gif;
  return page.Encode(jpeg ? PageImage::Format::Jpeg : PageImage::Format::Gif);
}

double PageImages::ZoomFactor(int entry) {
  static constexpr double kFactors[] = {2, 1.5, 1.25, 1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1};
  if (entry < 0 || entry > 12) return 1;
  return kFactors[entry];
}
