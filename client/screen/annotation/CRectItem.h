// An outline rectangle spanned by two corners given in either order.
#pragma once

#include "client/screen/annotation/CDrawItem.h"

class CRectItem final : public CDrawItem {
 public:
  using CDrawItem::CDrawItem;
  void SetCorners(int x1, int y1, int x2, int y2) { m_rect = DrawRect::Spanned(x1, y1, x2, y2); }
  void Draw(QPainter& painter) const override;
  DrawRect GetBounds() const override;

 private:
  DrawRect m_rect;
};
