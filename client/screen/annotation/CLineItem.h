// A straight line with round caps, from the press point to the pointer.
#pragma once

#include "client/screen/annotation/CDrawItem.h"

class CLineItem final : public CDrawItem {
 public:
  using CDrawItem::CDrawItem;
  void SetEnds(int x1, int y1, int x2, int y2) { m_x1 = x1, m_y1 = y1, m_x2 = x2, m_y2 = y2; }
  void Draw(QPainter& painter) const override;
  DrawRect GetBounds() const override;

 private:
  int m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
};
