#include "client/screen/annotation/CCanvasWnd.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "client/screen/annotation/AnnotationTool.h"
#include "client/screen/annotation/CTextItem.h"

CCanvasEdit::CCanvasEdit(CCanvasWnd& canvas) : QPlainTextEdit(nullptr), m_canvas(canvas) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::X11BypassWindowManagerHint);
  setWindowTitle(QStringLiteral("VadivavUdoCanvasText"));
  setFrameShape(QFrame::Box);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFont(CTextItem::Font(20));
  resize(300, 32);
}

void CCanvasEdit::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  m_canvas.CommitText();
}

// The tool's windows pass the window manager by: a frame of its own around
// the canvas would take the clicks that the canvas's empty input shape lets
// through, and it would move or focus windows that must stay where they are.
CCanvasWnd::CCanvasWnd(ScreenGrab grabScreen)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput),
      m_grab(grabScreen ? std::move(grabScreen) : ScreenGrab(&CCanvasWnd::GrabPrimaryScreen)),
      m_board(AnnotationBoard::Window{[this] { Render(); },
                                      [this](int w, int h) {
                                        // The mosaic reads the screen at the canvas's own origin, so that a
                                        // monitor that does not start at (0, 0) samples what lies under it.
                                        const QPoint origin = pos();
                                        return m_grab(origin.x(), origin.y(), w, h);
                                      },
                                      [this](int x, int y) {
                                        m_edit->clear();
                                        m_edit->setGeometry(QRect(mapToGlobal(QPoint(x, y)), QSize(300, 32)));
                                        m_edit->show();
                                        m_edit->raise();
                                        m_edit->activateWindow();
                                        m_edit->setFocus(Qt::OtherFocusReason);
                                      },
                                      [this] {
                                        const std::string text = m_edit->toPlainText().toStdString();
                                        m_edit->hide();
                                        return text;
                                      },
                                      [this] {
                                        if (m_raiseToolbar) m_raiseToolbar();
                                      }}),
      m_edit(std::make_unique<CCanvasEdit>(*this)) {
  setWindowTitle(QStringLiteral("VadivavUdoCanvas"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(false);
  m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid black; background: white; }"));
  m_penCursor = LoadCursor("penCur.png", 0, 16);
  m_eraseCursor = LoadCursor("eraseCur.png", 0, 0);
}

CCanvasWnd::~CCanvasWnd() {
  // The text box goes first: its focus loss on the way commits into a board
  // that is still there.
  m_edit.reset();
}

bool CCanvasWnd::Create() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  setGeometry(QRect(QPoint(0, 0), screen->geometry().size()));
  show();
  Render();
  return true;
}

void CCanvasWnd::MoveToRect(const QRect& r) {
  setGeometry(r);
  Render();
}

void CCanvasWnd::SetTool(int tool) {
  m_board.SetTool(tool);
  UpdateCursor();
}

void CCanvasWnd::SetPassThrough(bool on) {
  m_passThrough = on;
  // On the window itself, not the widget: the widget's flags would make a new
  // X window; the window's only change its input shape.
  if (QWindow* w = windowHandle())
    w->setFlag(Qt::WindowTransparentForInput, on);
  else
    setWindowFlag(Qt::WindowTransparentForInput, on);
}

void CCanvasWnd::Render() {
  const QSize size = this->size();
  if (size.width() <= 0 || size.height() <= 0) return;
  m_board.SetSize(size.width(), size.height());
  if (m_surface.size() != size) m_surface = QImage(size, QImage::Format_ARGB32_Premultiplied);
  m_board.Render(m_surface);
  ++m_renders;
  update();
}

void CCanvasWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, m_surface);
}

void CCanvasWnd::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::LeftButton) {
    m_board.LeftPress(p.x(), p.y());
  } else if (e->button() == Qt::RightButton) {
    m_board.RightPress();
    if (m_rightPress) m_rightPress();
  }
}

void CCanvasWnd::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  m_board.Move(p.x(), p.y());
}

void CCanvasWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) m_board.LeftRelease();
}

void CCanvasWnd::UpdateCursor() {
  const int tool = m_board.GetTool();
  if (tool == AnnotationBoard::kPen && m_penCursor)
    setCursor(*m_penCursor);
  else if (tool == AnnotationBoard::kEraser && m_eraseCursor)
    setCursor(*m_eraseCursor);
  else
    setCursor(Qt::ArrowCursor);
}

QImage CCanvasWnd::GrabPrimaryScreen(int x, int y, int width, int height) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  return screen->grabWindow(0, x, y, width, height).toImage();
}

std::optional<QCursor> CCanvasWnd::LoadCursor(const char* name, int hotX, int hotY) {
  const std::string path = FindAnnotationImage(name);
  if (path.empty()) return std::nullopt;
  QPixmap pixmap;
  if (!pixmap.load(QString::fromStdString(path))) return std::nullopt;
  return QCursor(pixmap, hotX, hotY);
}
