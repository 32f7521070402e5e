#include "client/media/ui/BackgroundPicture.h"

#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <cstring>

namespace background {

namespace {
constexpr int kMaxSide = 8192;
}

bool LoadBgrPicture(const std::string& path, BgrPicture& out) {
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide)) return false;
  QImage image = reader.read();
  if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide) return false;
  if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
    image.convertToColorSpace(QColorSpace::SRgb);
  image = image.convertToFormat(QImage::Format_BGR888);
  if (image.isNull()) return false;
  const int w = image.width(), h = image.height();
  BgrPicture picture{std::vector<uint8_t>(size_t(w) * h * 3), w, h};
  for (int y = 0; y < h; ++y)
    std::memcpy(picture.pixels.data() + size_t(y) * w * 3, image.constScanLine(y), size_t(w) * 3);
  out = std::move(picture);
  return true;
}

}  // namespace background
