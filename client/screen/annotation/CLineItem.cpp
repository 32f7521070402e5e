#include "client/screen/annotation/CLineItem.h"

#include <QPainter>
#include <algorithm>

#include "client/screen/annotation/ItemPens.h"

void CLineItem::Draw(QPainter& painter) const {
  painter.setPen(annotation::ItemPen(m_colour, m_width, Qt::RoundCap));
  painter.drawLine(QPointF(m_x1, m_y1), QPointF(m_x2, m_y2));
}

DrawRect CLineItem::GetBounds() const {
  const int p = Margin();
  return {std::min(m_x1, m_x2) - p, std::min(m_y1, m_y2) - p, std::max(m_x1, m_x2) + p,
          std::max(m_y1, m_y2) + p};
}
