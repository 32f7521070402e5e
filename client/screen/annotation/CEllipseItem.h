// An outline ellipse inscribed in the rectangle spanned by two corners.
#pragma once

#include "client/screen/annotation/CDrawItem.h"

class CEllipseItem final : public CCornerItem {
 public:
  using CCornerItem::CCornerItem;
  void Draw(QPainter& painter) const override;
};
