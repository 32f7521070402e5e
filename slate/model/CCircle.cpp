#include "slate/model/CCircle.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "slate/model/HitGeometry.h"

namespace slate {

bool CCircle::HitTest(Rect& r) {
  r = r.Normalized();
  const ShapeBody& b = Body();
  const Rect box = b.Box();
  bool hit;
  if (b.brush.style == kBrushHollow) {
    const int64_t sx = int64_t(b.pen.widthX) + 1, sy = int64_t(b.pen.widthY) + 1;
    auto clamp32 = [](int64_t v) {
      return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const Rect inner{clamp32(box.left + sx), clamp32(box.top + sy), clamp32(box.right - sx),
                     clamp32(box.bottom - sy)};
    hit = hit::EllipseMeetsRect(box, &inner, r);
  } else {
    hit = hit::EllipseMeetsRect(box, nullptr, r);
  }
  SetSelected(hit);
  return hit;
}

void CCircle::OnMouseMove(unsigned flags, int32_t x, int32_t y) {
  if (flags & kFlagShift) {
    const Point s = Body().start;
    const int64_t ax = std::llabs(int64_t(x) - s.x), ay = std::llabs(int64_t(y) - s.y);
    const int64_t d = ax < ay ? ax : ay;
    x = static_cast<int32_t>(x > s.x ? s.x + d : s.x - d);
    y = static_cast<int32_t>(y > s.y ? s.y + d : s.y - d);
  }
  CDrawBase::OnMouseMove(flags, x, y);
}

}  // namespace slate
