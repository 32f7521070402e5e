#include "slate/paint/PointerPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <map>
#include <mutex>

#include "slate/model/CIterator.h"

namespace slate::paint {
namespace {

QImage draw(PictureSize size) {
  QImage image(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // An arrow pointing to the top-left corner, drawn on a 29 x 26 grid and
  // scaled to the row's size.
  p.scale(size.width / 29.0, size.height / 26.0);
  QPainterPath arrow;
  arrow.moveTo(1, 1);
  arrow.lineTo(1, 19);
  arrow.lineTo(6, 14);
  arrow.lineTo(10, 23);
  arrow.lineTo(14, 21);
  arrow.lineTo(10, 12);
  arrow.lineTo(17, 12);
  arrow.closeSubpath();
  p.setPen(QPen(QColor(0, 0, 128), 1.2));
  p.setBrush(QColor(0, 0, 255));
  p.drawPath(arrow);
  // A short trail beside it, so the picture reads as a pointer and not as
  // the mouse cursor.
  p.setPen(QPen(QColor(255, 128, 0), 2.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(19, 5), QPointF(27, 5));
  p.drawLine(QPointF(18, 9), QPointF(25, 16));
  return image;
}

}  // namespace

const QImage& PointerPicture(int dpi) {
  static std::mutex lock;
  static std::map<int, QImage> pictures;
  const PictureSize size = CIterator::SizeFor(dpi);
  std::lock_guard<std::mutex> hold(lock);
  auto it = pictures.find(size.width);
  if (it == pictures.end()) it = pictures.emplace(size.width, draw(size)).first;
  return it->second;
}

}  // namespace slate::paint
