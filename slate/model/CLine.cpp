#include "slate/model/CLine.h"

#include <cstdlib>

#include "slate/model/HitGeometry.h"

namespace slate {

bool CLine::BandMeets(Point p, Point q, int32_t w, int32_t h, const Rect& r) {
  const hit::Vertex band[4] = {
      {p.x, p.y}, {q.x, q.y}, {int64_t(q.x) + w, int64_t(q.y) + h}, {int64_t(p.x) + w, int64_t(p.y) + h}};
  return hit::PolygonMeetsRect(band, 4, r);
}

bool CLine::HitTest(Rect& r) {
  r = r.Normalized();
  const ShapeBody& b = Body();
  const int32_t h = b.start.y == b.end.y ? 1 : 0;
  SetSelected(BandMeets(b.start, b.end, b.pen.widthX, h, r));
  return Selected();
}

void CLine::SnapMove(unsigned flags, int32_t x, int32_t y) {
  if (flags & kFlagShift) {
    const Point s = Body().start;
    if (std::llabs(int64_t(y) - s.y) < 10) y = s.y;
    if (std::llabs(int64_t(x) - s.x) < 10) x = s.x;
  }
  CDrawBase::OnMouseMove(flags, x, y);
}

void CLine::OnMouseMove(unsigned flags, int32_t x, int32_t y) { SnapMove(flags, x, y); }

}  // namespace slate
