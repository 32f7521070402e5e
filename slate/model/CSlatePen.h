// The free-hand stroke: its points in canvas coordinates and a reference
// point. A move changes only its box; the points follow at the next draw
// (ApplyPendingMove), so moving a long stroke costs nothing until then.
#pragma once

#include <vector>

#include "slate/model/CDrawBase.h"

namespace slate {

class CSlatePen : public CDrawBase {
 public:
  explicit CSlatePen(SlateBoard* board) : CDrawBase(board, kTypePen) {}

  bool HitTest(Rect& r) override;
  SlateCursor GetCursor() const override { return SlateCursor::Pen; }
  std::unique_ptr<CDrawBase> Clone() const override { return CloneAs<CSlatePen>(); }
  // The full form applies a pending move first, so that the points written
  // are where the stroke is drawn.
  Bytes Serialize(RecordForm form) override;
  bool Deserialize(const uint8_t* data, std::size_t size) override;
  void OnLButtonDown(unsigned flags, int32_t x, int32_t y) override;
  void OnMouseMove(unsigned flags, int32_t x, int32_t y) override;
  void OnLButtonUp(unsigned flags, int32_t x, int32_t y) override;

  // Moves the points by how far the box's start moved since the last time,
  // then widens the box to hold every point.
  void ApplyPendingMove();
  const std::vector<Point>& Points() const { return m_points; }
  Point Reference() const { return m_reference; }

 private:
  void Grow(int32_t x, int32_t y);

  std::vector<Point> m_points;
  Point m_reference;
};

}  // namespace slate
