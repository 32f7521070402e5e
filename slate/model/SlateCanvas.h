// What the shapes, the selection tool and the pointer use of the window
// that shows their board: repaints, the scroll offset, the client area, the
// screen's resolution, the shared text box, the window class's cursor and
// the drag image's picture. The canvas window implements it; every call
// comes on the window thread and none blocks. Each does nothing by default,
// so a board without a window (the tests, the state of a joining member)
// runs the same code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "slate/model/ShapeBody.h"

namespace slate {

class CDrawBase;

enum class SlateCursor {
  Default,  // the window class's own
  Arrow,
  Cross,
  Pen,  // the pen tool's cursor
  IBeam,
  Eraser,  // the eraser tool's cursor
  Move,    // four-headed
};

// A picture of the marked shapes, made by the canvas and drawn by it; the
// model only keeps it and its place.
class DragImage {
 public:
  virtual ~DragImage() = default;
};

class SlateCanvas {
 public:
  virtual ~SlateCanvas() = default;

  virtual void Repaint() {}
  virtual Point ScrollOffset() const { return {}; }
  // In window coordinates (left and top 0).
  virtual Rect ClientRect() const { return {}; }
  // The screen's vertical resolution; 0 when none can be had.
  virtual int Dpi() const { return 0; }

  // The shared text box. Rectangles in the canvas window's coordinates;
  // the text in code page 936 bytes.
  virtual void PlaceTextBox(const Rect& /*windowRect*/) {}
  virtual void ShowTextBoxWithFocus() {}
  virtual std::string TextBoxText() const { return {}; }
  virtual void ClearTextBox() {}
  virtual void HideTextBox() {}
  virtual Rect TextBoxRect() const { return {}; }

  virtual SlateCursor ClassCursor() const { return SlateCursor::Default; }
  virtual void SetClassCursor(SlateCursor) {}
  // The mouse position in the canvas window's coordinates.
  virtual Point CursorPosition() const { return {}; }

  // A white picture of `box`'s size with the marked shapes drawn into it,
  // shifted by (-box.left, -box.top); null when the canvas draws nothing.
  virtual std::unique_ptr<DragImage> MakeDragImage(const Rect& /*box*/,
                                                   const std::vector<CDrawBase*>& /*marked*/) {
    return nullptr;
  }
};

}  // namespace slate
