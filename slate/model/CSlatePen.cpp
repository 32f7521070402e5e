#include "slate/model/CSlatePen.h"

#include <algorithm>

#include "slate/model/CLine.h"
#include "slate/model/SlateBoard.h"

namespace slate {

void CSlatePen::ApplyPendingMove() {
  const Point s = Body().start;
  const int32_t dx = SubWrap(s.x, m_reference.x), dy = SubWrap(s.y, m_reference.y);
  m_reference = s;
  if (dx != 0 || dy != 0)
    for (Point& p : m_points) p = {AddWrap(p.x, dx), AddWrap(p.y, dy)};
  // A received body may also have resized the box; the box keeps holding
  // every point, as a reader of the stroke's record makes it, so that this
  // member and one who joins later keep the same box.
  ShapeBody& b = Body();
  for (const Point& p : m_points) {
    b.start = {std::min(b.start.x, p.x), std::min(b.start.y, p.y)};
    b.end = {std::max(b.end.x, p.x), std::max(b.end.y, p.y)};
  }
  m_reference = b.start;
}

bool CSlatePen::HitTest(Rect& r) {
  r = r.Normalized();
  // Clearing the marks (an empty rectangle) leaves a pending move pending.
  if (r.Empty()) {
    SetSelected(false);
    return false;
  }
  ApplyPendingMove();
  const ShapeBody& b = Body();
  const int32_t h = b.start.y == b.end.y ? 1 : 0;
  bool hit = false;
  for (std::size_t i = 1; i < m_points.size() && !hit; ++i)
    hit = CLine::BandMeets(m_points[i - 1], m_points[i], b.pen.widthX, h, r);
  SetSelected(hit);
  return hit;
}

Bytes CSlatePen::Serialize(RecordForm form) {
  if (form != RecordForm::Full) return CDrawBase::Serialize(form);
  ApplyPendingMove();
  Bytes out = WriteHead();
  std::size_t at = out.size();
  out.resize(at + 8 * m_points.size());
  for (const Point& p : m_points) {
    PutInt32(out.data() + at, p.x);
    PutInt32(out.data() + at + 4, p.y);
    at += 8;
  }
  return out;
}

void CSlatePen::Grow(int32_t x, int32_t y) {
  ShapeBody& b = Body();
  b.start = {std::min(b.start.x, x), std::min(b.start.y, y)};
  b.end = {std::max(b.end.x, x), std::max(b.end.y, y)};
  m_reference = b.start;
  m_points.push_back({x, y});
}

bool CSlatePen::Deserialize(const uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  if (!ReadHead(data, size, at)) return false;
  if (Body().kind != kKindShape) return false;
  m_reference = Body().start;
  while (size - at >= 8) {
    Grow(GetInt32(data + at), GetInt32(data + at + 4));
    at += 8;
  }
  m_reference = Body().start;
  return true;
}

void CSlatePen::OnLButtonDown(unsigned flags, int32_t x, int32_t y) {
  CDrawBase::OnLButtonDown(flags, x, y);
  if (!(flags & kFlagLeft)) return;
  // The press places the box: nothing of it is a move still to apply, or a
  // paint before the first move would shift the first point by the press.
  m_reference = Body().start;
  m_points.push_back(Body().start);
}

void CSlatePen::OnMouseMove(unsigned flags, int32_t x, int32_t y) {
  if (!(flags & kFlagLeft)) return;
  Grow(x, y);
  Canvas().Repaint();
}

void CSlatePen::OnLButtonUp(unsigned, int32_t, int32_t) { m_reference = Body().start; }

}  // namespace slate
