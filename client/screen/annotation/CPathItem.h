// A free-hand pen stroke: round joins and caps, so that a stroke of a single
// point shows as a dot of the pen's width.
#pragma once

#include <QPainterPath>

#include "client/screen/annotation/CDrawItem.h"

class CPathItem final : public CDrawItem {
 public:
  using CDrawItem::CDrawItem;
  // The first point starts the figure with a line of no length, so that the
  // round caps draw it.
  void AddPoint(int x, int y);
  void Draw(QPainter& painter) const override;
  DrawRect GetBounds() const override;

 private:
  QPainterPath m_path;
  bool m_firstPoint = true;
  int m_lastX = 0, m_lastY = 0;
};
