#include "slate/CDrawView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <filesystem>
#include <system_error>
#include <vector>

#include "kernel/CZqKernel_String.h"
#include "slate/CDrawFrame.h"
#include "slate/SlateHost.h"
#include "slate/paint/ShapePainter.h"
#include "slate/paint/SlateDragImage.h"

namespace slate {

namespace {

// The mouse flags the shapes read (the left button, shift, control).
unsigned MouseFlags(const QMouseEvent* e) {
  unsigned flags = 0;
  if (e->buttons() & Qt::LeftButton) flags |= 0x0001;
  if (e->modifiers() & Qt::ShiftModifier) flags |= 0x0004;
  if (e->modifiers() & Qt::ControlModifier) flags |= 0x0008;
  return flags;
}

// The pen and eraser cursors, drawn here: a pencil tip and a white block.
QCursor DrawnCursor(SlateCursor cursor) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (cursor == SlateCursor::Pen) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 220, 120));
    const QPoint body[] = {{1, 30}, {4, 22}, {22, 4}, {27, 9}, {9, 27}};
    p.drawPolygon(body, 5);
    p.setBrush(Qt::black);
    const QPoint tip[] = {{1, 30}, {2, 26}, {5, 29}};
    p.drawPolygon(tip, 3);
    p.end();
    return QCursor(pixmap, 1, 30);
  }
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(4, 10, 20, 14);
  p.setBrush(QColor(120, 160, 255));
  p.drawRect(4, 10, 6, 14);
  p.end();
  return QCursor(pixmap, 4, 24);
}

QCursor CursorOf(SlateCursor cursor) {
  switch (cursor) {
    case SlateCursor::Arrow:
    case SlateCursor::Default:
      return QCursor(Qt::ArrowCursor);
    case SlateCursor::Cross:
      return QCursor(Qt::CrossCursor);
    case SlateCursor::IBeam:
      return QCursor(Qt::IBeamCursor);
    case SlateCursor::Move:
      return QCursor(Qt::SizeAllCursor);
    case SlateCursor::Pen:
    case SlateCursor::Eraser:
      return DrawnCursor(cursor);
  }
  return QCursor(Qt::ArrowCursor);
}

}  // namespace

CDrawView::CDrawView(CDrawFrame* frame)
    : QAbstractScrollArea(frame),
      m_frame(frame),
      m_worker(std::make_unique<RecordWorker>()),
      m_board([this](Bytes record) { m_worker->Post(std::move(record)); }, this) {
  setObjectName("slateCanvas");
  setFrameShape(QFrame::StyledPanel);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  m_textBox = new QPlainTextEdit(viewport());
  m_textBox->setObjectName("slateTextBox");
  m_textBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_textBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_textBox->setFrameShape(QFrame::Box);
  m_textBox->hide();
  QObject::connect(m_textBox, &QPlainTextEdit::textChanged, this, [this] { growTextBox(); });
  m_board.SelectTool(kToolPen);
  QObject::connect(&m_scrollTimer, &QTimer::timeout, this, [this] { reportScroll(); });
  m_scrollTimer.start(kScrollTimerMs);
  updateCursor();
}

CDrawView::~CDrawView() { m_scrollTimer.stop(); }

void CDrawView::SelectTool(int command) {
  m_board.SelectTool(command);
  m_frame->MarkTool(m_board.ActiveTool());
  updateCursor();
  Repaint();
}

void CDrawView::OnColour(uint32_t colour) {
  m_board.SetColour(colour);
  Repaint();
}

void CDrawView::OnWidth(int width) {
  m_board.SetWidth(width);
  Repaint();
}

void CDrawView::PostRecord(const uint8_t* data, std::size_t size) {
  if (!data || size == 0) return;
  QMetaObject::invokeMethod(
      this,
      [this, record = Bytes(data, data + size)] {
        m_board.ApplyRecord(record.data(), record.size());
        Repaint();
      },
      Qt::QueuedConnection);
}

void CDrawView::SetScroll(int vertical, int horizontal) {
  verticalScrollBar()->setValue(vertical);
  horizontalScrollBar()->setValue(horizontal);
  Repaint();
}

void CDrawView::Repaint() { viewport()->update(); }

Point CDrawView::ScrollOffset() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

Rect CDrawView::ClientRect() const { return {0, 0, viewport()->width(), viewport()->height()}; }

int CDrawView::Dpi() const { return m_frame->Dpi(); }

void CDrawView::PlaceTextBox(const Rect& r) {
  m_textBox->setGeometry(r.left, r.top, std::max(r.right - r.left, 8), std::max(r.bottom - r.top, 8));
}

void CDrawView::ShowTextBoxWithFocus() {
  m_textBox->show();
  m_textBox->raise();
  m_textBox->setFocus();
}

std::string CDrawView::TextBoxText() const {
  return CZqKernel_String::UTF82AnsiLossy(m_textBox->toPlainText().toStdString());
}

void CDrawView::ClearTextBox() { m_textBox->clear(); }

void CDrawView::HideTextBox() { m_textBox->hide(); }

Rect CDrawView::TextBoxRect() const {
  const QRect g = m_textBox->geometry();
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

Point CDrawView::CursorPosition() const {
  const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
  return {p.x(), p.y()};
}

std::unique_ptr<DragImage> CDrawView::MakeDragImage(const Rect& box, const std::vector<CDrawBase*>& marked) {
  return paint::MakeDragImage(box, marked, Dpi());
}

void CDrawView::growTextBox() {
  // The box keeps the whole text in sight: its size + 8 either way.
  const QFontMetrics metrics(m_textBox->font());
  const QRect text = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop,
                                          m_textBox->toPlainText() + QStringLiteral("W"));
  m_textBox->resize(std::max(m_textBox->width(), text.width() + 8), std::max(text.height() + 8, 8));
}

void CDrawView::paintEvent(QPaintEvent*) {
  const QSize size = viewport()->size();
  if (size.isEmpty()) return;
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter p(&picture);
    SlateRect client{0, 0, size.width(), size.height()};
    SendToHost(kSlatePaintPage, reinterpret_cast<intptr_t>(&p), reinterpret_cast<intptr_t>(&client));
    p.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    paint::ShapePainter(Dpi()).PaintBoard(p, m_board);
  }
  m_frame->ShowStatusText(QString::fromStdString(m_board.StatusText()));
  QPainter window(viewport());
  window.drawImage(0, 0, picture);
}

void CDrawView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const QSize v = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, kSize - v.width()));
  verticalScrollBar()->setRange(0, std::max(0, kSize - v.height()));
  horizontalScrollBar()->setPageStep(v.width());
  verticalScrollBar()->setPageStep(v.height());
  horizontalScrollBar()->setSingleStep(std::max(1, v.width() / 100));
  verticalScrollBar()->setSingleStep(std::max(1, v.height() / 100));
}

Point CDrawView::canvasPoint(const QPoint& w) const {
  return {w.x() + horizontalScrollBar()->value(), w.y() + verticalScrollBar()->value()};
}

void CDrawView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
  m_buttonDown = true;
  m_board.OnLButtonDown(MouseFlags(e), canvasPoint(e->position().toPoint()));
  updateCursor();
  Repaint();
}

void CDrawView::mouseMoveEvent(QMouseEvent* e) {
  m_board.OnMouseMove(MouseFlags(e), canvasPoint(e->position().toPoint()));
  updateCursor();
  if (m_buttonDown || m_board.Pointer()) Repaint();
}

void CDrawView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(e);
  m_buttonDown = false;
  m_board.OnLButtonUp(MouseFlags(e), canvasPoint(e->position().toPoint()));
  updateCursor();
  Repaint();
}

void CDrawView::contextMenuEvent(QContextMenuEvent*) { SendToHost(kSlateRightButtonUp, 0, 0); }

void CDrawView::scrollContentsBy(int, int) { Repaint(); }

void CDrawView::updateCursor() {
  const SlateCursor wanted = m_board.GetCursor();
  viewport()->setCursor(CursorOf(wanted == SlateCursor::Default ? m_classCursor : wanted));
}

void CDrawView::reportScroll() {
  const int vertical = verticalScrollBar()->value(), horizontal = horizontalScrollBar()->value();
  if (vertical == m_lastVertical && horizontal == m_lastHorizontal) return;
  m_lastVertical = vertical;
  m_lastHorizontal = horizontal;
  SendToHost(kSlateScrolled, vertical, horizontal);
}

void CDrawView::OpenFile() {
  QString filter;
  const QString path = m_chooser ? m_chooser(false, "Slate - Slate file (*.slate)", &filter)
                                 : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                "Slate - Slate file (*.slate)", &filter);
  if (path.isEmpty()) return;
  // A file that cannot be read adds nothing; the board says why.
  m_board.LoadFile(path.toStdString());
  Repaint();
}

void CDrawView::SaveFile() {
  const QString filters = "Slate - Slate file (*.slate);;BMP - Windows bitmap (*.bmp)";
  QString filter;
  QString path = m_chooser ? m_chooser(true, filters, &filter)
                           : QFileDialog::getSaveFileName(this, QString(), QString(), filters, &filter);
  if (path.isEmpty()) return;
  const bool bitmap = path.endsWith(".bmp", Qt::CaseInsensitive) || filter.startsWith("BMP");
  if (!bitmap && !path.endsWith(".slate", Qt::CaseInsensitive)) path += ".slate";
  if (!bitmap) {
    m_board.SaveFile(path.toStdString());
    return;
  }
  // The visible canvas, written under a temporary name and then renamed.
  const QImage shown = viewport()->grab().toImage();
  const QString temporary = path + ".part";
  std::error_code ec;
  if (shown.save(temporary, "BMP"))
    std::filesystem::rename(temporary.toStdString(), path.toStdString(), ec);
  else
    ec = std::make_error_code(std::errc::io_error);
  if (ec) QFile::remove(temporary);
}

}  // namespace slate
