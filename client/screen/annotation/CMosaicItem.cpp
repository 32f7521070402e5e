#include "client/screen/annotation/CMosaicItem.h"

#include <QPainter>

#include "client/screen/annotation/ItemPens.h"

void CMosaicItem::Draw(QPainter& painter) const {
  painter.fillRect(QRectF(m_block.left, m_block.top, m_block.Width(), m_block.Height()),
                   annotation::Argb(m_blockColour));
}
