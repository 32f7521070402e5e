#include "slate/model/CSelect.h"

#include <algorithm>
#include <cstring>

#include "slate/model/SlateBoard.h"

namespace slate {

CSelect::~CSelect() {
  if (Board()) Board()->ClearMarks();
}

const std::vector<Rect>& CSelect::Region() const {
  static const std::vector<Rect> kNone;
  return m_region ? *m_region : kNone;
}

Rect CSelect::RegionBox() const {
  Rect box;
  bool first = true;
  for (const Rect& r : Region()) {
    if (r.Empty()) continue;
    if (first) {
      box = r;
      first = false;
      continue;
    }
    box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
           std::max(box.bottom, r.bottom)};
  }
  return box;
}

bool CSelect::RegionContains(Point p) const {
  for (const Rect& r : Region())
    if (r.Contains(p)) return true;
  return false;
}

void CSelect::DropRegion() {
  m_region.reset();
  m_image.reset();
}

SlateCursor CSelect::GetCursor() const {
  if (IsEraser()) return SlateCursor::Eraser;
  // The region is in canvas coordinates, so the window position is moved
  // by the scroll offset first: the same test as the mouse moves make.
  const Point c = Canvas().CursorPosition();
  const Point s = Canvas().ScrollOffset();
  const Point p{AddWrap(c.x, s.x), AddWrap(c.y, s.y)};
  return HasRegion() && RegionContains(p) ? SlateCursor::Move : SlateCursor::Arrow;
}

void CSelect::OnLButtonDown(unsigned flags, int32_t x, int32_t y) {
  CDrawBase::OnLButtonDown(flags, x, y);
  if (!HasRegion() || RegionContains({x, y})) return;
  DropRegion();
  Rect none{Body().start.x, Body().start.y, Body().end.x, Body().end.y};
  for (auto& [id, shape] : Board()->Shapes()) {
    Rect r = none;
    shape->HitTest(r);
  }
  Canvas().Repaint();
}

void CSelect::OnMouseMove(unsigned flags, int32_t x, int32_t y) {
  if (HasRegion()) Canvas().SetClassCursor(RegionContains({x, y}) ? SlateCursor::Move : SlateCursor::Arrow);
  if ((flags & kFlagLeft) && HasRegion()) {
    m_dragPosition = {AddWrap(m_dragPosition.x, SubWrap(x, Body().end.x)),
                      AddWrap(m_dragPosition.y, SubWrap(y, Body().end.y))};
    Body().end = {x, y};
    Canvas().Repaint();
    return;
  }
  CDrawBase::OnMouseMove(flags, x, y);
}

void CSelect::OnLButtonUp(unsigned, int32_t, int32_t) {
  if (!HasRegion()) return;
  const Rect b = RegionBox();
  const int32_t dx = AddWrap(SubWrap(m_dragPosition.x, b.left), 10);
  const int32_t dy = AddWrap(SubWrap(m_dragPosition.y, b.top), 10);
  for (Rect& r : *m_region)
    r = {AddWrap(r.left, dx), AddWrap(r.top, dy), AddWrap(r.right, dx), AddWrap(r.bottom, dy)};
  for (auto& [id, shape] : Board()->Shapes()) {
    if (!shape->Selected()) continue;
    ShapeBody& body = shape->Body();
    body.start = {AddWrap(body.start.x, dx), AddWrap(body.start.y, dy)};
    body.end = {AddWrap(body.end.x, dx), AddWrap(body.end.y, dy)};
  }
}

Bytes CSelect::Serialize(RecordForm) {
  Bytes out = SelectionRecord::Begin(IsEraser() ? SelectionRecord::kDelete : SelectionRecord::kModify);
  SlateBoard& board = *Board();
  if (!HasRegion()) {
    m_region.emplace();
    ShapeBody& me = Body();
    if (me.end == me.start) me.end = {AddWrap(me.start.x, 1), AddWrap(me.start.y, 1)};
    Rect r{me.start.x, me.start.y, me.end.x, me.end.y};
    auto& shapes = board.Shapes();
    for (auto it = shapes.begin(); it != shapes.end();) {
      CDrawBase& shape = *it->second;
      if (shape.Body().page != board.Page() || !shape.HitTest(r)) {
        ++it;
        continue;
      }
      if (IsEraser()) {
        const Bytes idOnly = shape.Serialize(RecordForm::IdOnly);
        out.insert(out.end(), idOnly.begin(), idOnly.end());
        it = shapes.erase(it);
        continue;
      }
      const Point s = shape.Body().start, e = shape.Body().end;
      Rect box{std::min(s.x, e.x), std::min(s.y, e.y), std::max(s.x, e.x), std::max(s.y, e.y)};
      if (s.x == e.x) box.right = AddWrap(box.right, 1);
      if (s.y == e.y) box.bottom = AddWrap(box.bottom, 1);
      m_region->push_back(box);
      ++it;
    }
  } else if (!IsEraser()) {
    for (auto& [id, shape] : board.Shapes()) {
      if (!shape->Selected()) continue;
      const Bytes entry = shape->Serialize(RecordForm::Entry);
      out.insert(out.end(), entry.begin(), entry.end());
    }
  }
  MakeDragImage();
  Body().start = Body().end = {0, 0};
  if (out.size() == 2) out.clear();
  return out;
}

void CSelect::MakeDragImage() {
  if (IsEraser() || !HasRegion()) return;
  Rect b = RegionBox();
  if (b.Empty()) return;
  b = {SubWrap(b.left, 10), SubWrap(b.top, 10), AddWrap(b.right, 10), AddWrap(b.bottom, 10)};
  m_image.reset();
  std::vector<CDrawBase*> marked;
  for (auto& [id, shape] : Board()->Shapes())
    if (shape->Selected()) marked.push_back(shape.get());
  m_image = Canvas().MakeDragImage(b, marked);
  m_dragPosition = {b.left, b.top};
}

bool CSelect::Deserialize(const uint8_t* data, std::size_t size) {
  SelectionRecord record;
  if (!SelectionRecord::Parse(data, size, record)) return false;
  auto& shapes = Board()->Shapes();
  for (const SelectionRecord::Entry& e : record.entries) {
    auto it = shapes.find(e.id);
    if (it == shapes.end()) continue;
    if (record.mode == SelectionRecord::kDelete) {
      shapes.erase(it);
      continue;
    }
    // A body of another type would make this object write a shape of that
    // type without its trailer: members and newcomers would then differ.
    if (e.body.type != it->second->ClassType()) continue;
    it->second->Body() = e.body;
  }
  return true;
}

}  // namespace slate
