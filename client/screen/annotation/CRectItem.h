// An outline rectangle spanned by two corners given in either order.
#pragma once

#include "client/screen/annotation/CDrawItem.h"

class CRectItem final : public CCornerItem {
 public:
  using CCornerItem::CCornerItem;
  void Draw(QPainter& painter) const override;
};
