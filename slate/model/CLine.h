// The straight line; also the base of the rectangles and the ellipse, which
// share its Shift snap. Its hit region is the band its pen covers.
#pragma once

#include "slate/model/CDrawBase.h"

namespace slate {

class CLine : public CDrawBase {
 public:
  explicit CLine(SlateBoard* board) : CLine(board, kTypeLine) {}

  bool HitTest(Rect& r) override;
  SlateCursor GetCursor() const override { return SlateCursor::Cross; }
  std::unique_ptr<CDrawBase> Clone() const override { return CloneAs<CLine>(); }
  void OnMouseMove(unsigned flags, int32_t x, int32_t y) override;

  // The band of the segment p to q: p, q, q + (w, h), p + (w, h).
  static bool BandMeets(Point p, Point q, int32_t w, int32_t h, const Rect& r);

 protected:
  CLine(SlateBoard* board, int32_t type) : CDrawBase(board, type) {}
  // The snap's step and then the base step, for the classes that snap.
  void SnapMove(unsigned flags, int32_t x, int32_t y);
};

}  // namespace slate
