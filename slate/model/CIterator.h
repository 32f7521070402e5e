// The pointer: a small picture a presenter shows and drags on the board;
// every member shows it at the same place. It writes the 75-byte pointer
// record when it is shown, hidden or dropped after a drag, and a received
// one sets it. The picture's size follows the screen's resolution.
#pragma once

#include <cstdint>

#include "slate/model/SlateCanvas.h"
#include "slate/model/SlateRecords.h"

namespace slate {

class SlateBoard;

struct PictureSize {
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

class CIterator {
 public:
  // dpi 0 or less: unknown, taken as 96.
  CIterator(SlateBoard* board, int dpi);
  virtual ~CIterator();
  CIterator(const CIterator&) = delete;
  CIterator& operator=(const CIterator&) = delete;

  // The size of the picture for a resolution (the rows below 120, 120 to
  // 149, 150 to 191, 192 and above).
  static PictureSize SizeFor(int dpi);

  bool OnLButtonDown(unsigned flags, int32_t x, int32_t y);
  bool OnMouseMove(unsigned flags, int32_t x, int32_t y);
  bool OnLButtonUp(unsigned flags, int32_t x, int32_t y);
  // Shows or hides it (the pointer tool was chosen) and sends the record.
  void Toggle();
  // From a received record; sends nothing.
  void SetFromRecord(int32_t visible, int32_t x, int32_t y);

  Bytes Record() const;
  bool Visible() const { return m_visible; }
  bool Dragging() const { return m_dragging; }
  int Dpi() const { return m_dpi; }
  const Rect& Rectangle() const { return m_rect; }
  const ShapeBody& Body() const { return m_body; }

 private:
  void MoveTo(int32_t x, int32_t y);

  bool m_visible = false;
  int m_dpi;
  SlateBoard* m_board;
  Rect m_rect;
  bool m_dragging = false;
  Point m_last;
  bool m_holdsCursor = false;
  SlateCursor m_previousCursor = SlateCursor::Default;
  ShapeBody m_body;
};

}  // namespace slate
