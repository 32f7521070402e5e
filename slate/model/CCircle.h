// The ellipse inside the box of start and end; with Shift held a circle in
// the pointer's quadrant. A hollow one is met only along its ring.
#pragma once

#include "slate/model/CLine.h"

namespace slate {

class CCircle : public CLine {
 public:
  explicit CCircle(SlateBoard* board) : CLine(board, kTypeEllipse) {}

  bool HitTest(Rect& r) override;
  std::unique_ptr<CDrawBase> Clone() const override { return CloneAs<CCircle>(); }
  void OnMouseMove(unsigned flags, int32_t x, int32_t y) override;
};

}  // namespace slate
