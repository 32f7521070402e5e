// An arrow from its tail to its head: a round-capped shaft under a filled
// triangle whose length is 12 pixels, or 0.6 of a shorter arrow.
#pragma once

#include <QPolygonF>

#include "client/screen/annotation/CDrawItem.h"

class CArrowItem final : public CDrawItem {
 public:
  using CDrawItem::CDrawItem;
  void SetEnds(int tailX, int tailY, int headX, int headY) {
    m_x1 = tailX, m_y1 = tailY, m_x2 = headX, m_y2 = headY;
  }
  void Draw(QPainter& painter) const override;
  DrawRect GetBounds() const override;
  // The head's triangle (tip first); empty when the ends are less than one
  // pixel apart, when nothing is drawn at all.
  QPolygonF Head() const;

 private:
  int m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
};
