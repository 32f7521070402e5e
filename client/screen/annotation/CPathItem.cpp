#include "client/screen/annotation/CPathItem.h"

#include <QPainter>

#include "client/screen/annotation/ItemPens.h"

void CPathItem::AddPoint(int x, int y) {
  if (m_firstPoint) {
    m_path.moveTo(x, y);
    m_path.lineTo(x, y);
    m_firstPoint = false;
  } else {
    m_path.lineTo(x, y);
  }
  m_lastX = x;
  m_lastY = y;
}

void CPathItem::Draw(QPainter& painter) const {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(annotation::ItemPen(m_colour, m_width, Qt::RoundCap, Qt::RoundJoin));
  // The path stroker draws nothing for a figure of no length; a round-capped
  // point is the dot the stroke stands for.
  const QRectF b = m_path.boundingRect();
  if (b.width() == 0 && b.height() == 0)
    painter.drawPoint(QPointF(m_lastX, m_lastY));
  else
    painter.drawPath(m_path);
}

DrawRect CPathItem::GetBounds() const {
  const QRectF b = m_path.boundingRect();
  const int p = Margin();
  return {static_cast<int>(b.x()) - p, static_cast<int>(b.y()) - p, static_cast<int>(b.x() + b.width()) + p,
          static_cast<int>(b.y() + b.height()) + p};
}
