#include "slate/model/CRectangle.h"

namespace slate {

bool CRectangle::BoxMeets(const ShapeBody& body, const Rect& r) {
  const Rect i = r.Intersected(body.Box());
  if (i.Empty()) return false;
  return body.brush.style != kBrushHollow || i != r;
}

bool CRectangle::HitTest(Rect& r) {
  r = r.Normalized();
  SetSelected(BoxMeets(Body(), r));
  return Selected();
}

}  // namespace slate
