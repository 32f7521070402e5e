// Draws the whiteboard's model into a QPainter: each shape class, the
// selection tool's rubber band or drag image, the pointer, and a whole
// board (the shapes of its page in id order, the tool, the pointer). No
// widgets: the canvas window and the tests give it a painter over a
// QImage or a window.
#pragma once

#include <QColor>
#include <QPainter>

#include "slate/model/CSelect.h"
#include "slate/model/SlateBoard.h"

namespace slate::paint {

// A COLORREF: red in the low byte, then green, then blue.
QColor FromColorRef(uint32_t colour);

class ShapePainter {
 public:
  // `dpi` is the screen resolution the text is drawn for.
  explicit ShapePainter(int dpi = 96) : m_dpi(dpi) {}

  // The base step (selection frame, then one pen and one brush from the
  // body) and the class's drawing. A pen stroke's pending move is applied
  // here.
  void Draw(QPainter& p, CDrawBase& shape) const;
  void DrawSelect(QPainter& p, const CSelect& select) const;
  void DrawPointer(QPainter& p, const CIterator& pointer) const;
  // What a paint shows over the page background; takes the board's lock.
  void PaintBoard(QPainter& p, SlateBoard& board) const;

 private:
  int m_dpi;
};

}  // namespace slate::paint
