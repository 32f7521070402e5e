#include "diz/window/CMCUView.h"

#include <QPainter>

#include "diz/management/pages/PageKit.h"

CMCUView::CMCUView(QWidget* parent) : QWidget(parent) {
  setObjectName("101");
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The form's 267 by 209 dialog units.
QSize CMCUView::sizeHint() const { return {400, 340}; }

void CMCUView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect area = rect();
  QLinearGradient sky(area.topLeft(), area.bottomLeft());
  sky.setColorAt(0, QColor(0x2b, 0x6c, 0xc4));
  sky.setColorAt(0.65, QColor(0x6f, 0xa8, 0xe8));
  sky.setColorAt(1, QColor(0xe6, 0xf0, 0xfb));
  p.fillRect(area, sky);
  // Three screens joined by lines: the picture of a conference server.
  const int unit = std::max(8, std::min(area.width(), area.height()) / 10);
  const QPoint centre(area.width() / 2, area.height() * 2 / 5);
  const QPoint ends[] = {centre + QPoint(-3 * unit, 2 * unit), centre + QPoint(3 * unit, 2 * unit),
                         centre + QPoint(0, -unit * 2)};
  p.setPen(QPen(QColor(255, 255, 255, 180), unit / 6));
  for (const QPoint& e : ends) p.drawLine(centre, e);
  p.setPen(Qt::NoPen);
  for (const QPoint& e : ends) {
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(QRect(e - QPoint(unit, unit * 2 / 3), QSize(2 * unit, unit * 4 / 3)), unit / 5,
                      unit / 5);
  }
  p.drawPixmap(QRect(centre - QPoint(unit, unit), QSize(2 * unit, 2 * unit)),
               pages::ProgramIcon().pixmap(2 * unit, 2 * unit));
  p.setPen(QColor(0x12, 0x3a, 0x70));
  QFont font = p.font();
  font.setPixelSize(std::max(12, unit * 2 / 3));
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(0, area.height() * 3 / 4, area.width(), unit * 2), Qt::AlignCenter,
             "Tandora多媒体视频会议 DIZ服务器");
}
