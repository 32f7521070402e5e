#include "slate/model/HitGeometry.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace slate::hit {
namespace {

using Wide = __int128;

Wide ceilDiv(Wide n, Wide d) {  // d > 0
  Wide q = n / d;
  if (n % d != 0 && n > 0) ++q;
  return q;
}

// Where an edge crosses the line through the centres of pixel row y, in
// doubled x, as the fraction num / den (den > 0).
struct Crossing {
  Wide num;
  Wide den;
  int dir;
};

// The pixels of row y inside the polygon as half-open spans of x.
void rowSpans(const Vertex* v, std::size_t n, int64_t y, std::vector<std::pair<Wide, Wide>>& spans) {
  spans.clear();
  std::vector<Crossing> xs;
  const Wide yc2 = Wide(2) * y + 1;
  for (std::size_t i = 0; i < n; ++i) {
    const Vertex& a = v[i];
    const Vertex& b = v[(i + 1) % n];
    if (a.y == b.y) continue;
    const int64_t ymin = std::min(a.y, b.y), ymax = std::max(a.y, b.y);
    if (y < ymin || y >= ymax) continue;
    Wide den = Wide(b.y) - a.y;
    Wide num = Wide(2) * a.x * den + (yc2 - Wide(2) * a.y) * (Wide(b.x) - a.x);
    int dir = den > 0 ? 1 : -1;
    if (den < 0) num = -num, den = -den;
    xs.push_back({num, den, dir});
  }
  std::sort(xs.begin(), xs.end(),
            [](const Crossing& p, const Crossing& q) { return p.num * q.den < q.num * p.den; });
  int winding = 0;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    winding += xs[i].dir;
    if (winding == 0) continue;
    // Pixel x is inside when crossing i <= 2x + 1 < crossing i + 1.
    const Wide from = ceilDiv(xs[i].num - xs[i].den, 2 * xs[i].den);
    const Wide to = ceilDiv(xs[i + 1].num - xs[i + 1].den, 2 * xs[i + 1].den);
    if (from < to) spans.emplace_back(from, to);
  }
}

constexpr int64_t kClamp = int64_t(1) << 28;
int64_t clampCoord(int64_t v) { return std::clamp(v, -kClamp, kClamp); }

struct Ellipse {
  Wide cx2, cy2, w, h;  // doubled centre, width, height
  bool empty;
  explicit Ellipse(const Rect& box) {
    const int64_t l = clampCoord(box.left), t = clampCoord(box.top);
    const int64_t r = clampCoord(box.right), b = clampCoord(box.bottom);
    cx2 = Wide(l) + r;
    cy2 = Wide(t) + b;
    w = Wide(r) - l;
    h = Wide(b) - t;
    empty = w <= 0 || h <= 0;
  }
  bool inside(int64_t x, int64_t y) const {
    if (empty) return false;
    const Wide dx = Wide(2) * x + 1 - cx2, dy = Wide(2) * y + 1 - cy2;
    return dx * dx * h * h + dy * dy * w * w < w * w * h * h;
  }
  // The half-open span of row y inside; from >= to when none.
  std::pair<int64_t, int64_t> span(int64_t y) const {
    if (empty) return {0, 0};
    // The pixel whose centre is nearest the centre from the left.
    const Wide m2 = cx2 - 1;
    const int64_t mid = static_cast<int64_t>(m2 >= 0 ? m2 / 2 : -((-m2 + 1) / 2));
    int64_t s = inside(mid, y) ? mid : mid + 1;
    if (!inside(s, y)) return {0, 0};
    int64_t lo = s, hi = s;
    // The box's left and right (cx2 -+ w are even) lie outside.
    int64_t a = static_cast<int64_t>((cx2 - w) / 2) - 1, b = s;
    while (a + 1 < b) {
      int64_t m = a + (b - a) / 2;
      if (inside(m, y))
        b = m;
      else
        a = m;
    }
    lo = b;
    a = s;
    b = static_cast<int64_t>((cx2 + w) / 2) + 1;
    while (a + 1 < b) {
      int64_t m = a + (b - a) / 2;
      if (inside(m, y))
        a = m;
      else
        b = m;
    }
    hi = a + 1;
    return {lo, hi};
  }
};

bool overlaps(int64_t from, int64_t to, const Rect& r) {
  return std::max<int64_t>(from, r.left) < std::min<int64_t>(to, r.right);
}

}  // namespace

bool PolygonMeetsRect(const Vertex* v, std::size_t n, const Rect& r) {
  if (n < 3 || r.Empty()) return false;
  int64_t top = v[0].y, bottom = v[0].y;
  for (std::size_t i = 1; i < n; ++i) top = std::min(top, v[i].y), bottom = std::max(bottom, v[i].y);
  const int64_t from = std::max<int64_t>(top, r.top), to = std::min<int64_t>(bottom, r.bottom);
  std::vector<std::pair<Wide, Wide>> spans;
  for (int64_t y = from; y < to; ++y) {
    rowSpans(v, n, y, spans);
    for (const auto& [a, b] : spans)
      if (std::max<Wide>(a, r.left) < std::min<Wide>(b, r.right)) return true;
  }
  return false;
}

bool PixelInPolygon(const Vertex* v, std::size_t n, int32_t x, int32_t y) {
  return PolygonMeetsRect(v, n, Rect{x, y, x + 1, y + 1});
}

bool EllipseMeetsRect(const Rect& outer, const Rect* inner, const Rect& r) {
  const Ellipse o(outer);
  if (o.empty || r.Empty()) return false;
  std::optional<Ellipse> in;
  if (inner) in.emplace(*inner);
  const int64_t from = std::max<int64_t>(clampCoord(outer.top), r.top);
  const int64_t to = std::min<int64_t>(clampCoord(outer.bottom), r.bottom);
  for (int64_t y = from; y < to; ++y) {
    const auto [a, b] = o.span(y);
    if (a >= b) continue;
    if (!in || in->empty) {
      if (overlaps(a, b, r)) return true;
      continue;
    }
    const auto [c, d] = in->span(y);
    if (c >= d) {
      if (overlaps(a, b, r)) return true;
      continue;
    }
    if (overlaps(a, std::min(b, c), r) || overlaps(std::max(a, d), b, r)) return true;
  }
  return false;
}

bool PixelInEllipse(const Rect& box, int32_t x, int32_t y) { return Ellipse(box).inside(x, y); }

}  // namespace slate::hit
