#include "slate/model/CText.h"

#include <cstring>

#include "slate/model/SlateBoard.h"

namespace slate {

CText::~CText() {
  if (Board()) Canvas().HideTextBox();
}

void CText::SetText(const std::string& text) { m_text = text.substr(0, text.find('\0')); }

bool CText::HitTest(Rect& r) {
  r = r.Normalized();
  SetSelected(!Body().Box().Intersected(r).Empty());
  return Selected();
}

Bytes CText::Serialize(RecordForm form) {
  Bytes out = CDrawBase::Serialize(form);
  if (form == RecordForm::Full) {
    out.insert(out.end(), m_text.begin(), m_text.end());
    out.push_back(0);
  }
  return out;
}

bool CText::Deserialize(const uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  if (!ReadHead(data, size, at)) return false;
  if (Body().kind != kKindShape) return false;
  m_text.clear();
  if (at < size) {
    const void* nul = std::memchr(data + at, 0, size - at);
    const std::size_t n = nul ? static_cast<const uint8_t*>(nul) - (data + at) : size - at;
    m_text.assign(reinterpret_cast<const char*>(data + at), n);
  }
  return true;
}

void CText::OnLButtonDown(unsigned, int32_t x, int32_t y) {
  SlateCanvas& canvas = Canvas();
  SetText(canvas.TextBoxText());
  if (!m_text.empty()) return;
  const int dpi = Board()->Dpi();
  const Point scroll = canvas.ScrollOffset();
  const int32_t left = SubWrap(SubWrap(x, scroll.x), 2), top = SubWrap(y, scroll.y);
  canvas.PlaceTextBox(Rect{left, top, left + MulDiv(150, dpi, 96), top + MulDiv(20, dpi, 96)});
  canvas.ShowTextBoxWithFocus();
}

void CText::OnLButtonUp(unsigned, int32_t, int32_t) {
  SlateCanvas& canvas = Canvas();
  SetText(canvas.TextBoxText());
  if (m_text.empty()) return;
  const Rect box = canvas.TextBoxRect();
  const Point scroll = canvas.ScrollOffset();
  Body().start = {AddWrap(box.left, scroll.x), AddWrap(box.top, scroll.y)};
  Body().end = {AddWrap(box.right, scroll.x), AddWrap(box.bottom, scroll.y)};
  canvas.ClearTextBox();
  canvas.HideTextBox();
}

}  // namespace slate
