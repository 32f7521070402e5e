#include "client/screen/annotation/CArrowItem.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "client/screen/annotation/ItemPens.h"

QPolygonF CArrowItem::Head() const {
  const double dx = m_x2 - m_x1, dy = m_y2 - m_y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length < 1) return {};
  const double ux = dx / length, uy = dy / length;
  const double h = length < 12 ? 0.6 * length : 12.0;
  const double w = 0.45 * h;
  const double bx = m_x2 - h * ux, by = m_y2 - h * uy;
  return QPolygonF(
      {QPointF(m_x2, m_y2), QPointF(bx - w * uy, by + w * ux), QPointF(bx + w * uy, by - w * ux)});
}

void CArrowItem::Draw(QPainter& painter) const {
  const QPolygonF head = Head();
  if (head.isEmpty()) return;
  painter.setPen(annotation::ItemPen(m_colour, m_width, Qt::RoundCap));
  painter.drawLine(QPointF(m_x1, m_y1), QPointF(m_x2, m_y2));
  painter.setPen(Qt::NoPen);
  painter.setBrush(annotation::Argb(m_colour));
  painter.drawPolygon(head, Qt::OddEvenFill);
  painter.setBrush(Qt::NoBrush);
}

DrawRect CArrowItem::GetBounds() const {
  // The head reaches 0.45 x 12 beside the shaft: width + 14 covers it.
  const int p = m_width + 14;
  return {std::min(m_x1, m_x2) - p, std::min(m_y1, m_y2) - p, std::max(m_x1, m_x2) + p,
          std::max(m_y1, m_y2) + p};
}
