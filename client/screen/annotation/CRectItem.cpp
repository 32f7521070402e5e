#include "client/screen/annotation/CRectItem.h"

#include <QPainter>

#include "client/screen/annotation/ItemPens.h"

void CRectItem::Draw(QPainter& painter) const {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(annotation::ItemPen(m_colour, m_width));
  painter.drawRect(QRectF(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height()));
}
