// The whiteboard's canvas: a 6000 x 6000 scrolling view over the board. It
// routes the mouse and the toolbar's choices to the board, paints the host's
// page and then the shapes into one off-screen picture per paint, reports
// its scroll position to the host once a second on a change, applies the
// records other members send on its window thread, and opens and saves
// whiteboard files. Its local records go to its record worker.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "slate/RecordWorker.h"
#include "slate/model/SlateBoard.h"
#include "slate/model/SlateCanvas.h"

class QPlainTextEdit;

namespace slate {

class CDrawFrame;

class CDrawView : public QAbstractScrollArea, public SlateCanvas {
 public:
  static constexpr int kSize = 6000;
  static constexpr int kScrollTimerMs = 1000;  // timer 1017
  // The file chooser: (save, filters) to a path, empty when cancelled.
  using FileChooser = std::function<QString(bool save, const QString& filters, QString* chosenFilter)>;

  explicit CDrawView(CDrawFrame* frame);
  ~CDrawView() override;

  SlateBoard& Board() { return m_board; }
  RecordWorker& Worker() { return *m_worker; }

  // Window thread.
  void SelectTool(int command);
  void OnColour(uint32_t colour);
  void OnWidth(int width);
  void OpenFile();
  void SaveFile();
  void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
  // Any thread: the record is copied and applied on the window thread.
  void PostRecord(const uint8_t* data, std::size_t size);
  // The scroll bars (the host sets them from another member's position).
  void SetScroll(int vertical, int horizontal);

  // SlateCanvas (window thread).
  void Repaint() override;
  Point ScrollOffset() const override;
  Rect ClientRect() const override;
  int Dpi() const override;
  void PlaceTextBox(const Rect& windowRect) override;
  void ShowTextBoxWithFocus() override;
  std::string TextBoxText() const override;
  void ClearTextBox() override;
  void HideTextBox() override;
  Rect TextBoxRect() const override;
  SlateCursor ClassCursor() const override { return m_classCursor; }
  void SetClassCursor(SlateCursor cursor) override { m_classCursor = cursor; }
  Point CursorPosition() const override;
  std::unique_ptr<DragImage> MakeDragImage(const Rect& box, const std::vector<CDrawBase*>& marked) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  Point canvasPoint(const QPoint& windowPoint) const;
  void updateCursor();
  void reportScroll();
  void growTextBox();

  CDrawFrame* m_frame;
  // The worker outlives the board, whose last records it still hands over.
  std::unique_ptr<RecordWorker> m_worker;
  SlateBoard m_board;
  QTimer m_scrollTimer;
  QPlainTextEdit* m_textBox;
  SlateCursor m_classCursor = SlateCursor::Default;
  bool m_buttonDown = false;
  int m_lastVertical = 0, m_lastHorizontal = 0;
  FileChooser m_chooser;
};

}  // namespace slate
