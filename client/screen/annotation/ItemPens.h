// The pens and brushes the items draw with, made at each call and let go
// before it returns: an item holds nothing between redraws.
#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>
#include <cstdint>

namespace annotation {

inline QColor Argb(uint32_t argb) { return QColor::fromRgba(argb); }

inline QPen ItemPen(uint32_t argb, int width, Qt::PenCapStyle cap = Qt::FlatCap,
                    Qt::PenJoinStyle join = Qt::MiterJoin) {
  QPen pen(QBrush(Argb(argb)), static_cast<qreal>(width), Qt::SolidLine, cap, join);
  return pen;
}

}  // namespace annotation
