#include "client/screen/annotation/CTextItem.h"

#include <QFontMetrics>
#include <QPainter>

#include "client/screen/annotation/ItemPens.h"

QFont CTextItem::Font(int pixelSize) {
  QFont font;
  font.setFamilies({QString::fromUtf8("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei")});
  font.setPixelSize(std::max(1, pixelSize));
  font.setWeight(QFont::Normal);
  return font;
}

void CTextItem::SetText(std::string text, int x, int y, int size) {
  m_text = std::move(text);
  m_x = x;
  m_y = y;
  m_size = size;
  m_bounds = {};
}

void CTextItem::Draw(QPainter& painter) const {
  if (m_text.empty()) return;
  painter.setFont(Font(m_size));
  painter.setPen(annotation::Argb(m_colour));
  // No clipping and no wrapping: the layout box is far larger than any text.
  painter.drawText(QRectF(m_x, m_y, 100000, 100000), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromUtf8(m_text.data(), static_cast<qsizetype>(m_text.size())));
}

DrawRect CTextItem::GetBounds() const {
  if (m_bounds.Empty() && !m_text.empty()) {
    const QFontMetrics metrics(Font(m_size));
    const QRect r =
        metrics.boundingRect(QRect(0, 0, 10000, 500), Qt::AlignLeft | Qt::AlignTop,
                             QString::fromUtf8(m_text.data(), static_cast<qsizetype>(m_text.size())));
    if (r.width() > 0 && r.height() > 0) m_bounds = {m_x, m_y, m_x + r.width() + 4, m_y + r.height() + 4};
  }
  if (m_bounds.Empty()) m_bounds = {m_x, m_y, m_x + 100, m_y + m_size + 4};
  return m_bounds;
}
