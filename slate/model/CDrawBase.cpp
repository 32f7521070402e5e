#include "slate/model/CDrawBase.h"

#include <cstring>

#include "slate/model/SlateBoard.h"

namespace slate {

CDrawBase::CDrawBase(SlateBoard* board, int32_t type) : m_board(board), m_classType(type) {
  m_body.type = type;
  m_body.pen.colour = kColourBlue;
}

CDrawBase::~CDrawBase() = default;

SlateCanvas& CDrawBase::Canvas() const { return m_board->Canvas(); }

const std::string& CDrawBase::GetId() {
  if (m_id.empty()) m_id = m_board->MakeId();
  return m_id;
}

bool CDrawBase::HitTest(Rect& r) {
  r = r.Normalized();
  m_selected = false;
  return false;
}

Bytes CDrawBase::WriteHead() {
  GetId();
  m_body.kind = kKindShape;
  Bytes out(m_id.size() + 1 + ShapeBody::kSize);
  std::memcpy(out.data(), m_id.data(), m_id.size());
  out[m_id.size()] = 0;
  m_body.Write(out.data() + m_id.size() + 1);
  return out;
}

Bytes CDrawBase::Serialize(RecordForm form) {
  Bytes out = WriteHead();
  if (form == RecordForm::IdOnly) out.resize(m_id.size() + 1);
  return out;
}

bool CDrawBase::ReadHead(const uint8_t* data, std::size_t size, std::size_t& after) {
  const void* nul = size ? std::memchr(data, 0, size) : nullptr;
  if (!nul) return false;
  const std::size_t n = static_cast<const uint8_t*>(nul) - data;
  m_id.assign(reinterpret_cast<const char*>(data), n);
  after = n + 1;
  if (size - after >= ShapeBody::kSize) {
    m_body = ShapeBody::Read(data + after);
    after += ShapeBody::kSize;
  }
  return true;
}

bool CDrawBase::Deserialize(const uint8_t* data, std::size_t size) {
  std::size_t after = 0;
  if (!ReadHead(data, size, after)) return false;
  return m_body.kind == kKindShape;
}

void CDrawBase::OnLButtonDown(unsigned flags, int32_t x, int32_t y) {
  if (flags & kFlagLeft) m_body.start = m_body.end = {x, y};
}

void CDrawBase::OnMouseMove(unsigned flags, int32_t x, int32_t y) {
  if (!(flags & kFlagLeft)) return;
  m_body.end = {x, y};
  Canvas().Repaint();
}

void CDrawBase::OnLButtonUp(unsigned flags, int32_t x, int32_t y) {
  if (flags & kFlagLeft) m_body.end = {x, y};
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t p = int64_t(a) * b;
  const int64_t half = (c > 0 ? c : -c) / 2;
  const bool negative = (p < 0) != (c < 0);
  const int64_t q = ((p < 0 ? -p : p) + half) / (c < 0 ? -int64_t(c) : c);
  return static_cast<int32_t>(negative ? -q : q);
}

}  // namespace slate
