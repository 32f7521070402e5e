// The rectangle with curved corners (20 x 20 corner ellipses). Its hit test
// is the rectangle's: the corners do not count.
#pragma once

#include "slate/model/CRectangle.h"

namespace slate {

class CRoundRect : public CRectangle {
 public:
  explicit CRoundRect(SlateBoard* board) : CRectangle(board, kTypeRoundRect) {}
  std::unique_ptr<CDrawBase> Clone() const override { return CloneAs<CRoundRect>(); }
  static constexpr int kCorner = 20;
};

}  // namespace slate
