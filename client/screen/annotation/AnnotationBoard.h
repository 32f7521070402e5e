// What the annotation canvas does with the mouse, apart from its window:
// the eight tools, the items in drawing order, the history, the mosaic
// blocks sampled once per press from a copy of the screen, the eraser and
// the text entry. The window (CCanvasWnd) feeds it presses, moves and
// releases in canvas coordinates and shows what Render draws; the tests
// drive it the same way without a window.
#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/screen/annotation/CDrawHistory.h"

class AnnotationBoard {
 public:
  enum Tool { kPen = 0, kRectangle, kLine, kEllipse, kArrow, kText, kMosaic, kEraser };
  static constexpr int kBlockSize = 12;

  struct MosaicBlock {
    DrawRect rect;
    uint32_t colour = 0xFF000000;
    bool used = false;
  };

  // What the window does for the board. All run on the window thread.
  struct Window {
    // The drawing changed: render it.
    std::function<void()> changed;
    // The screen under the canvas, `width` x `height` from its origin; a null
    // image when it cannot be read.
    std::function<QImage(int width, int height)> grabScreen;
    // Opens the text box at a canvas point, empty and with the keyboard.
    std::function<void(int x, int y)> openTextBox;
    // Hides the text box and gives its text (UTF-8).
    std::function<std::string()> closeTextBox;
    // Raises the toolbar above the canvas.
    std::function<void()> raiseToolbar;
  };

  explicit AnnotationBoard(Window window = {});
  ~AnnotationBoard();
  AnnotationBoard(const AnnotationBoard&) = delete;
  AnnotationBoard& operator=(const AnnotationBoard&) = delete;

  void SetSize(int width, int height);
  int CanvasWidth() const { return m_width; }
  int CanvasHeight() const { return m_height; }

  void SetColor(uint32_t argb) { m_colour = argb; }
  void SetWidth(int pixels) { m_penWidth = pixels; }
  // Commits any open text first.
  void SetTool(int tool);
  int GetTool() const { return m_tool; }
  uint32_t GetColor() const { return m_colour; }
  int GetWidth() const { return m_penWidth; }

  void LeftPress(int x, int y);
  void Move(int x, int y);
  void LeftRelease();
  // Commits open text; the toolbar then hands the mouse back.
  void RightPress() { CommitText(); }
  void CommitText();
  bool TextEntry() const { return m_textEntry; }
  bool Drawing() const { return m_drawing; }

  void Undo();
  void Redo();
  void ClearAll();

  // Draws the whole canvas into `surface` (premultiplied ARGB of the
  // canvas's size), transparent where nothing is drawn.
  void Render(QImage& surface) const;

  const std::vector<DrawItemPtr>& Items() const { return m_items; }
  const CDrawItem* CurrentItem() const { return m_current.get(); }
  const CDrawHistory& History() const { return m_history; }
  const std::vector<MosaicBlock>& MosaicBlocks() const { return m_blocks; }
  int BlocksPerRow() const { return m_blocksPerRow; }

 private:
  void Changed() const {
    if (m_window.changed) m_window.changed();
  }
  void CaptureMosaicSource();
  void ApplyMosaic(int x, int y);
  void ApplyEraser(int x, int y);
  static void RemoveFirst(std::vector<DrawItemPtr>& list, const DrawItemPtr& item);

  Window m_window;
  std::vector<DrawItemPtr> m_items;
  CDrawHistory m_history;
  int m_tool = kPen;
  int m_penWidth = 2;
  uint32_t m_colour = CDrawItem::kDefaultColour;
  bool m_drawing = false;
  int m_pressX = 0, m_pressY = 0;
  DrawItemPtr m_current;
  bool m_textEntry = false;
  int m_textX = 0, m_textY = 0;
  std::vector<MosaicBlock> m_blocks;
  int m_blocksPerRow = 0;
  std::vector<DrawItemPtr> m_eraseList;
  int m_width = 0, m_height = 0;
};
