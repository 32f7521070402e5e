#include "slate/model/ShapeBody.h"

#include <algorithm>

namespace slate {

void PutInt32(uint8_t* out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  out[0] = static_cast<uint8_t>(u);
  out[1] = static_cast<uint8_t>(u >> 8);
  out[2] = static_cast<uint8_t>(u >> 16);
  out[3] = static_cast<uint8_t>(u >> 24);
}

int32_t GetInt32(const uint8_t* in) {
  return static_cast<int32_t>(static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
                              static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24);
}

Rect Rect::Normalized() const {
  return Rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

Rect Rect::Intersected(const Rect& o) const {
  Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  return r.Empty() ? Rect{} : r;
}

void ShapeBody::Write(uint8_t* out) const {
  const int32_t fields[14] = {kind,
                              type,
                              start.x,
                              start.y,
                              end.x,
                              end.y,
                              static_cast<int32_t>(pen.style),
                              pen.widthX,
                              pen.widthY,
                              static_cast<int32_t>(pen.colour),
                              static_cast<int32_t>(brush.style),
                              static_cast<int32_t>(brush.colour),
                              static_cast<int32_t>(brush.hatch),
                              page};
  for (int i = 0; i < 14; ++i) PutInt32(out + 4 * i, fields[i]);
}

ShapeBody ShapeBody::Read(const uint8_t* in) {
  auto at = [in](int i) { return GetInt32(in + 4 * i); };
  ShapeBody b;
  b.kind = at(0);
  b.type = at(1);
  b.start = {at(2), at(3)};
  b.end = {at(4), at(5)};
  b.pen = {static_cast<uint32_t>(at(6)), at(7), at(8), static_cast<uint32_t>(at(9))};
  b.brush = {static_cast<uint32_t>(at(10)), static_cast<uint32_t>(at(11)), static_cast<uint32_t>(at(12))};
  b.page = at(13);
  return b;
}

Rect ShapeBody::Box() const { return Rect{start.x, start.y, end.x, end.y}.Normalized(); }

}  // namespace slate
