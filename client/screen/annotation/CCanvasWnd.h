// The annotation canvas: a frameless, top-most, focus-less tool window with
// a see-through background over one monitor, showing what AnnotationBoard
// holds. In pass-through mode its X input shape is empty, so every click
// reaches the windows beneath; with a drawing tool it takes the mouse.
// Every change redraws the whole premultiplied surface.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "client/screen/annotation/AnnotationBoard.h"

class CCanvasWnd;

// The text box: multi-line (Enter breaks the line), committed when it loses
// the keyboard.
class CCanvasEdit final : public QPlainTextEdit {
 public:
  explicit CCanvasEdit(CCanvasWnd& canvas);

 protected:
  void focusOutEvent(QFocusEvent* e) override;

 private:
  CCanvasWnd& m_canvas;
};

class CCanvasWnd final : public QWidget {
 public:
  // `grabScreen` reads the screen (screen coordinates); by default the
  // primary screen's root window.
  using ScreenGrab = std::function<QImage(int x, int y, int width, int height)>;
  explicit CCanvasWnd(ScreenGrab grabScreen = {});
  ~CCanvasWnd() override;

  bool Create();
  void MoveToRect(const QRect& screenRect);
  void SetToolbar(std::function<void()> raiseToolbar) { m_raiseToolbar = std::move(raiseToolbar); }
  // Called on a right press: the toolbar switches pass-through on.
  void SetRightPress(std::function<void()> rightPress) { m_rightPress = std::move(rightPress); }
  void SetColor(uint32_t argb) { m_board.SetColor(argb); }
  void SetWidth(int pixels) { m_board.SetWidth(pixels); }
  void SetTool(int tool);
  void SetPassThrough(bool on);
  bool PassThrough() const { return m_passThrough; }
  void Undo() { m_board.Undo(); }
  void Redo() { m_board.Redo(); }
  void ClearAll() { m_board.ClearAll(); }
  void Render();
  void CommitText() { m_board.CommitText(); }

  AnnotationBoard& Board() { return m_board; }
  const QImage& Surface() const { return m_surface; }
  CCanvasEdit& TextBox() { return *m_edit; }
  // Redraws since creation: how tests see that nothing was redrawn.
  int RenderCount() const { return m_renders; }

  static QImage GrabPrimaryScreen(int x, int y, int width, int height);
  // Loads a cursor picture of the tool's; none when it is missing.
  static std::optional<QCursor> LoadCursor(const char* name, int hotX, int hotY);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void UpdateCursor();

  ScreenGrab m_grab;
  AnnotationBoard m_board;
  std::unique_ptr<CCanvasEdit> m_edit;
  std::function<void()> m_raiseToolbar, m_rightPress;
  std::optional<QCursor> m_penCursor, m_eraseCursor;
  QImage m_surface;
  bool m_passThrough = true;
  int m_renders = 0;
};
