// The rectangle, filled or hollow by its brush. A hollow one is met only by
// a rectangle that is not wholly inside it.
#pragma once

#include "slate/model/CLine.h"

namespace slate {

class CRectangle : public CLine {
 public:
  explicit CRectangle(SlateBoard* board) : CLine(board, kTypeRectangle) {}

  bool HitTest(Rect& r) override;
  std::unique_ptr<CDrawBase> Clone() const override { return CloneAs<CRectangle>(); }

  // The box rule both rectangle classes follow.
  static bool BoxMeets(const ShapeBody& body, const Rect& r);

 protected:
  CRectangle(SlateBoard* board, int32_t type) : CLine(board, type) {}
};

}  // namespace slate
