#include "client/shell/MemberImages.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

namespace memberimages {

namespace {

using Draw = std::function<void(QPainter&)>;

// Draws on a 16 x 16 grid, scaled for the DPI.
QPixmap Make(int dpi, const Draw& draw) {
  const int side = ImageSide(dpi);
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(side / 16.0, side / 16.0);
  draw(p);
  return pixmap;
}

void Figure(QPainter& p, const QColor& colour) {
  p.setPen(QPen(colour.darker(150), 0.8));
  p.setBrush(colour);
  p.drawEllipse(QRectF(5, 1.5, 6, 6));
  QPainterPath body;
  body.moveTo(2, 15);
  body.cubicTo(2, 8.5, 14, 8.5, 14, 15);
  body.closeSubpath();
  p.drawPath(body);
}

void Handset(QPainter& p) {
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(QColor(60, 60, 60));
  QPainterPath path;
  path.moveTo(3, 2);
  path.lineTo(6, 2);
  path.lineTo(7, 5);
  path.lineTo(5.5, 6.5);
  path.cubicTo(6.5, 9, 7.5, 10, 9.5, 10.5);
  path.lineTo(11, 9);
  path.lineTo(14, 10);
  path.lineTo(14, 13);
  path.cubicTo(7, 14.5, 1.5, 9, 3, 2);
  path.closeSubpath();
  p.drawPath(path);
}

void Microphone(QPainter& p) {
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.setBrush(QColor(70, 110, 200));
  p.drawRoundedRect(QRectF(5.5, 1, 5, 9), 2.5, 2.5);
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(3.5, 4, 9, 8), 180 * 16, 180 * 16);
  p.drawLine(QPointF(8, 12), QPointF(8, 14.5));
  p.drawLine(QPointF(5, 14.5), QPointF(11, 14.5));
}

void Camera(QPainter& p) {
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.setBrush(QColor(90, 90, 90));
  p.drawRoundedRect(QRectF(1, 4.5, 10, 8), 1.5, 1.5);
  QPolygonF lens;
  lens << QPointF(11, 7.5) << QPointF(15, 5) << QPointF(15, 12) << QPointF(11, 9.5);
  p.drawPolygon(lens);
  p.setBrush(QColor(120, 200, 255));
  p.drawEllipse(QRectF(3.5, 6, 4, 4));
}

void Document(QPainter& p) {
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(2, 1.5, 9, 13));
  p.setPen(QPen(QColor(150, 150, 150), 0.8));
  for (double y : {4.5, 7.0, 9.5}) p.drawLine(QPointF(3.5, y), QPointF(9.5, y));
  p.setPen(QPen(QColor(200, 120, 20), 2));
  p.drawLine(QPointF(8, 13), QPointF(14.5, 5.5));
}

void Screen(QPainter& p) {
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.setBrush(QColor(60, 150, 90));
  p.drawRect(QRectF(1.5, 2, 13, 9));
  p.setBrush(QColor(80, 80, 80));
  p.drawRect(QRectF(6, 11, 4, 2));
  p.drawRect(QRectF(3.5, 13, 9, 1.5));
}

void Speaker(QPainter& p) {
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.setBrush(QColor(70, 110, 200));
  QPolygonF cone;
  cone << QPointF(1.5, 5.5) << QPointF(5, 5.5) << QPointF(9, 2) << QPointF(9, 14) << QPointF(5, 10.5)
       << QPointF(1.5, 10.5);
  p.drawPolygon(cone);
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
  p.drawArc(QRectF(7, 2.5, 8, 11), -60 * 16, 120 * 16);
}

// The red stroke over a struck-through image.
void Strike(QPainter& p) {
  p.setPen(QPen(QColor(220, 20, 20), 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(2, 14), QPointF(14, 2));
}

Draw StruckOut(const Draw& draw) {
  return [draw](QPainter& p) {
    draw(p);
    Strike(p);
  };
}

}  // namespace

int ImageSide(int dpi) {
  if (dpi <= 96) return 16;
  return static_cast<int>(std::lround(16.0 * dpi / 96));
}

std::vector<QPixmap> ColumnImages(int column, int dpi) {
  if (column == 0)
    return {Make(dpi, [](QPainter& p) { Figure(p, QColor(40, 170, 60)); }),
            Make(dpi, [](QPainter& p) { Figure(p, QColor(210, 30, 30)); }), Make(dpi, Handset)};
  const Draw medium = column == 1   ? Draw(Microphone)
                      : column == 2 ? Draw(Camera)
                      : column == 3 ? Draw(Document)
                                    : Draw(Screen);
  return {Make(dpi, StruckOut(medium)), Make(dpi, medium), Make(dpi, [](QPainter&) {})};
}

QPixmap PanelIcon(Icon icon, int dpi) {
  switch (icon) {
    case Icon::Speaker:
      return Make(dpi, Speaker);
    case Icon::SpeakerMuted:
      return Make(dpi, StruckOut(Speaker));
    case Icon::Microphone:
      return Make(dpi, Microphone);
    case Icon::MicrophoneOff:
      return Make(dpi, StruckOut(Microphone));
  }
  return {};
}

}  // namespace memberimages
