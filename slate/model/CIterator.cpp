#include "slate/model/CIterator.h"

#include "slate/model/SlateBoard.h"

namespace slate {

PictureSize CIterator::SizeFor(int dpi) {
  if (dpi <= 0) dpi = 96;
  if (dpi < 120) return {29, 26};
  if (dpi < 150) return {36, 33};
  if (dpi < 192) return {44, 39};
  return {58, 52};
}

CIterator::CIterator(SlateBoard* board, int dpi) : m_dpi(dpi > 0 ? dpi : 96), m_board(board) {
  const PictureSize size = SizeFor(m_dpi);
  m_rect = {0, 0, size.width, size.height};
  m_body.type = kTypePointer;
  m_body.pen.colour = kColourBlue;
}

CIterator::~CIterator() {
  if (m_holdsCursor) m_board->Canvas().SetClassCursor(m_previousCursor);
}

void CIterator::MoveTo(int32_t x, int32_t y) {
  const int32_t w = SubWrap(m_rect.right, m_rect.left), h = SubWrap(m_rect.bottom, m_rect.top);
  m_rect = {x, y, AddWrap(x, w), AddWrap(y, h)};
}

bool CIterator::OnLButtonDown(unsigned flags, int32_t x, int32_t y) {
  if (!m_visible || !(flags & kFlagLeft) || !m_rect.Contains({x, y})) return false;
  m_dragging = true;
  m_last = {x, y};
  return true;
}

bool CIterator::OnMouseMove(unsigned flags, int32_t x, int32_t y) {
  SlateCanvas& canvas = m_board->Canvas();
  if (!(flags & kFlagLeft)) {
    const bool inside = m_rect.Contains({x, y});
    if (inside && !m_holdsCursor) {
      m_previousCursor = canvas.ClassCursor();
      m_holdsCursor = true;
      canvas.SetClassCursor(SlateCursor::Arrow);
    } else if (!inside && m_holdsCursor) {
      canvas.SetClassCursor(m_previousCursor);
      m_holdsCursor = false;
    }
    return false;
  }
  if (!m_dragging) return false;
  MoveTo(AddWrap(m_rect.left, SubWrap(x, m_last.x)), AddWrap(m_rect.top, SubWrap(y, m_last.y)));
  m_last = {x, y};
  canvas.Repaint();
  return true;
}

bool CIterator::OnLButtonUp(unsigned, int32_t, int32_t) {
  if (!m_visible || !m_dragging) return false;
  m_dragging = false;
  m_board->Send(Record());
  return true;
}

void CIterator::Toggle() {
  SlateCanvas& canvas = m_board->Canvas();
  m_visible = !m_visible;
  const Point scroll = canvas.ScrollOffset();
  if (scroll.y >= m_rect.top) {
    const Rect c = canvas.ClientRect();
    const int64_t cx = (int64_t(c.left) + c.right) / 2 + scroll.x,
                  cy = (int64_t(c.top) + c.bottom) / 2 + scroll.y;
    MoveTo(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
  }
  canvas.Repaint();
  m_board->Send(Record());
}

void CIterator::SetFromRecord(int32_t visible, int32_t x, int32_t y) {
  m_visible = visible != 0;
  MoveTo(x, y);
}

Bytes CIterator::Record() const {
  PointerRecord r;
  r.body = m_body;
  r.visible = m_visible ? 1 : 0;
  r.x = m_rect.left;
  r.y = m_rect.top;
  return r.Write();
}

}  // namespace slate
