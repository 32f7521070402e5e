#include "slate/paint/SlateDragImage.h"

#include <QPainter>

#include "slate/paint/ShapePainter.h"

namespace slate::paint {

SlateDragImage::SlateDragImage(QImage picture) : m_picture(std::move(picture)) {
  m_transparent = m_picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < m_transparent.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(m_transparent.scanLine(y));
    for (int x = 0; x < m_transparent.width(); ++x)
      if ((row[x] & 0xFFFFFF) == 0xFFFFFF) row[x] = 0;
  }
}

std::unique_ptr<DragImage> MakeDragImage(const Rect& box, const std::vector<CDrawBase*>& marked, int dpi) {
  const int64_t w = int64_t(box.right) - box.left, h = int64_t(box.bottom) - box.top;
  // A picture larger than the canvas is a region gone astray: no picture.
  constexpr int64_t kMaxSide = 12000;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;
  QImage picture(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter p(&picture);
    p.translate(-box.left, -box.top);
    const ShapePainter painter(dpi);
    for (CDrawBase* shape : marked) painter.Draw(p, *shape);
  }
  return std::make_unique<SlateDragImage>(std::move(picture));
}

}  // namespace slate::paint
