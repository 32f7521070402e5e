// The text shape: code page 936 bytes drawn into the box of start and end.
// While it is the tool, the canvas's shared text box takes the typing: the
// first click opens the box, the next click commits its text.
#pragma once

#include <string>

#include "slate/model/CDrawBase.h"

namespace slate {

class CText : public CDrawBase {
 public:
  explicit CText(SlateBoard* board) : CDrawBase(board, kTypeText) {}
  ~CText() override;

  bool HitTest(Rect& r) override;
  SlateCursor GetCursor() const override { return SlateCursor::IBeam; }
  std::unique_ptr<CDrawBase> Clone() const override { return CloneAs<CText>(); }
  Bytes Serialize(RecordForm form) override;
  bool Deserialize(const uint8_t* data, std::size_t size) override;
  void OnLButtonDown(unsigned flags, int32_t x, int32_t y) override;
  void OnMouseMove(unsigned, int32_t, int32_t) override {}
  void OnLButtonUp(unsigned flags, int32_t x, int32_t y) override;
  bool Committable() const override { return !m_text.empty(); }

  const std::string& Text() const { return m_text; }
  // Up to the first NUL: a text never carries one.
  void SetText(const std::string& text);

 private:
  std::string m_text;
};

}  // namespace slate
