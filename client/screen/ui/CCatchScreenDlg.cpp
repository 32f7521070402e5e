#include "client/screen/ui/CCatchScreenDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "client/screen/ui/RegionCaptureTarget.h"
#include "desktop/ScreenSource.h"
#include "desktop/XConnection.h"
#include "image/ImageCodec.h"

namespace regioncapture {

Edges Edges::Normalized() const {
  return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

std::vector<std::pair<Hit, QRect>> Handles(const Edges& rect) {
  const Edges r = rect.Normalized();
  const int s = kHandleSize;
  std::vector<std::pair<Hit, QRect>> out = {
      {kHitTopLeft, QRect(r.left, r.top, s, s)},
      {kHitTopRight, QRect(r.right - s, r.top, s, s)},
      {kHitBottomRight, QRect(r.right - s, r.bottom - s, s, s)},
      {kHitBottomLeft, QRect(r.left, r.bottom - s, s, s)},
  };
  const int midX = r.left + (r.Width() - s) / 2, midY = r.top + (r.Height() - s) / 2;
  if (r.Width() >= 3 * s) {
    out.push_back({kHitTop, QRect(midX, r.top, s, s)});
    out.push_back({kHitBottom, QRect(midX, r.bottom - s, s, s)});
  }
  if (r.Height() >= 3 * s) {
    out.push_back({kHitRight, QRect(r.right - s, midY, s, s)});
    out.push_back({kHitLeft, QRect(r.left, midY, s, s)});
  }
  return out;
}

Hit HitTest(const Edges& rect, QPoint p) {
  const Edges r = rect.Normalized();
  if (r.Width() <= 0 || r.Height() <= 0) return kHitNothing;
  if (p.x() < r.left || p.x() >= r.right || p.y() < r.top || p.y() >= r.bottom) return kHitNothing;
  for (const auto& [hit, square] : Handles(r))
    if (square.contains(p)) return hit;
  return kHitMiddle;
}

Edges Tracked(const Edges& start, Hit hit, QPoint delta) {
  Edges r = start;
  const int dx = delta.x(), dy = delta.y();
  switch (hit) {
    case kHitMiddle:
      r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
      break;
    case kHitTopLeft:
      r.left += dx, r.top += dy;
      break;
    case kHitTopRight:
      r.right += dx, r.top += dy;
      break;
    case kHitBottomRight:
      r.right += dx, r.bottom += dy;
      break;
    case kHitBottomLeft:
      r.left += dx, r.bottom += dy;
      break;
    case kHitTop:
      r.top += dy;
      break;
    case kHitRight:
      r.right += dx;
      break;
    case kHitBottom:
      r.bottom += dy;
      break;
    case kHitLeft:
      r.left += dx;
      break;
    case kHitNothing:
      break;
  }
  return r;
}

Edges Nudged(const Edges& rect, int key, bool shift) {
  Edges r = rect;
  switch (key) {
    case Qt::Key_Left:
      if (!shift) --r.left;
      --r.right;
      break;
    case Qt::Key_Up:
      if (!shift) --r.top;
      --r.bottom;
      break;
    case Qt::Key_Right:
      ++r.left;
      if (!shift) ++r.right;
      break;
    case Qt::Key_Down:
      ++r.top;
      if (!shift) ++r.bottom;
      break;
    default:
      break;
  }
  return r;
}

QRect CoordinateBox(QPoint p, int boxWidth, int lineHeight, int screenWidth) {
  const int x = p.x(), y = p.y(), h6 = 6 * lineHeight;
  int left = x + 3, right = x + 3 + boxWidth, top = y - h6 - 3, bottom = y - 3;
  if (x + boxWidth >= screenWidth) left = x - 3 - boxWidth, right = x - 3;
  if (y - h6 <= 0) top = y + 3, bottom = y + h6 + 3;
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

desktop::Picture Cut(const desktop::Picture& picture, const Edges& rect) {
  const Edges r = rect.Normalized();
  const int left = std::max(r.left, 0), top = std::max(r.top, 0);
  const int right = std::min(r.right, picture.width), bottom = std::min(r.bottom, picture.height);
  desktop::Picture out;
  if (picture.Empty() || right <= left || bottom <= top) return out;
  out.Reset(right - left, bottom - top);
  for (int y = top; y < bottom; ++y)
    std::memcpy(out.Row(y - top), picture.Row(y) + size_t(left) * 4, size_t(out.width) * 4);
  return out;
}

std::vector<uint8_t> EncodeJpeg(const desktop::Picture& picture, int quality) {
  std::vector<uint8_t> out;
  if (picture.Empty()) return out;
  std::vector<uint8_t> bgr(size_t(picture.width) * picture.height * 3);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* from = picture.Row(y);
    uint8_t* to = bgr.data() + size_t(y) * picture.width * 3;
    for (int x = 0; x < picture.width; ++x) std::memcpy(to + x * 3, from + x * 4, 3);
  }
  const image::Result r =
      image::EncodeJpeg(bgr.data(), picture.width, picture.height, picture.width * 3, false, quality, out);
  if (!r.ok) {
    std::fprintf(stderr, "region capture: %s\n", r.error.c_str());
    out.clear();
  }
  return out;
}

}  // namespace regioncapture

using namespace regioncapture;

namespace {

constexpr const char* kPixelLine = "\n\n\n ·当前像素RGB (%1,%2,%3)\n";
constexpr const char* kHintIdle = "\n ·按下鼠标左键不放选择截取范围\n \n ·按ESC键或鼠标右键退出";
constexpr const char* kHintSelected = "\n ·截取范围内双击鼠标左键保存图像\n ·点击鼠标右键重新选择";
constexpr const char* kHintDragging = "\n ·松开鼠标左键确定截取范围\n ·按ESC键退出";

int ScaledByDpi(int pixels, const QWidget* w) { return pixels * w->logicalDpiX() / 96; }

desktop::Picture FreezeScreen() {
  desktop::Picture picture;
  if (std::shared_ptr<desktop::XConnection> x = desktop::XConnection::Open()) {
    desktop::ScreenSource source(x);
    if (source.Grab(x->Screen(), picture) != desktop::ScreenSource::Grabbed::Failed) return picture;
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = screen ? screen->geometry().size() : QSize(1024, 768);
  picture.Reset(size.width(), size.height());
  return picture;
}

}  // namespace

// The information box: the colour under the pointer and the hints over a
// soft background; it never keeps the focus and leaves the pointer's way.
class CCatchScreenDlg::InfoEdit final : public QWidget {
 public:
  explicit InfoEdit(CCatchScreenDlg& dialog) : QWidget(&dialog), m_dialog(dialog) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    QFont font("Arial");
    font.setPixelSize(ScaledByDpi(12, &dialog));
    setFont(font);
  }
  void SetText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, QColor(0xfd, 0xf6, 0xd8));
    fill.setColorAt(1, QColor(0xf2, 0xe2, 0xa8));
    p.fillRect(rect(), fill);
    p.setPen(QColor(0x9a, 0x86, 0x4a));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    p.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
  }
  // Taken here, so that a key is not handed on to the tool a second time
  // (the application's filter has seen it already).
  void keyPressEvent(QKeyEvent* event) override { event->accept(); }
  // Out of the pointer's way: to the other top corner each time it comes.
  void mouseMoveEvent(QMouseEvent* event) override {
    const int x = m_atLeft ? 10 : m_dialog.width() - ScaledByDpi(180, &m_dialog);
    m_atLeft = !m_atLeft;
    move(x, 10);
    event->accept();
  }

 private:
  CCatchScreenDlg& m_dialog;
  QString m_text;
  bool m_atLeft = true;
};

CCatchScreenDlg::CCatchScreenDlg(Host host, QWidget* parent)
    : CCatchScreenDlg(std::move(host), FreezeScreen(), parent) {}

CCatchScreenDlg::CCatchScreenDlg(Host host, desktop::Picture frozen, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_host(std::move(host)),
      m_frozen(std::move(frozen)) {
  setUp();
}

CCatchScreenDlg::~CCatchScreenDlg() { qApp->removeEventFilter(this); }

QWidget* CCatchScreenDlg::InfoBox() const { return m_infoBox; }

void CCatchScreenDlg::setUp() {
  setObjectName("regionCapture");
  setWindowTitle("屏幕截屏");
  if (m_frozen.Empty()) m_frozen.Reset(1024, 768);
  m_image =
      QImage(m_frozen.pixels.data(), m_frozen.width, m_frozen.height, m_frozen.Stride(), QImage::Format_RGB32)
          .copy();
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  setGeometry(0, 0, m_frozen.width, m_frozen.height);
  if (m_host.target) m_host.target->ShowWhiteboard();
  m_infoBox = new InfoEdit(*this);
  m_infoBox->setGeometry(10, 10, ScaledByDpi(176, this), ScaledByDpi(140, this));
  m_pointer = mapFromGlobal(QCursor::pos());
  updateInfoText();
  // The arrow keys reach the tool through the application while it is open,
  // whichever of its widgets has the focus.
  qApp->installEventFilter(this);
}

void CCatchScreenDlg::Command(int id) {
  if (id == kCommandCancel) OnCancel();
}

void CCatchScreenDlg::OnCancel() {
  if (m_ended) return;
  if (m_hasSelection) {
    dropSelection();
    return;
  }
  end();
}

void CCatchScreenDlg::dropSelection() {
  m_hasSelection = m_dragging = false;
  m_tracking = kHitNothing;
  m_rect = {};
  invalidateAroundInfoBox();
  updateInfoText();
}

void CCatchScreenDlg::end() {
  if (m_ended) return;
  m_ended = true;
  qApp->removeEventFilter(this);
  if (m_host.finished) m_host.finished();
  close();
}

void CCatchScreenDlg::closeEvent(QCloseEvent* event) {
  // Closed from outside (the window system, the owner): end all the same.
  if (!m_ended) {
    m_ended = true;
    qApp->removeEventFilter(this);
    if (m_host.finished) m_host.finished();
  }
  QWidget::closeEvent(event);
}

void CCatchScreenDlg::invalidateAroundInfoBox() {
  QRegion region(rect());
  if (m_infoBox) region -= m_infoBox->geometry();
  update(region);
}

void CCatchScreenDlg::updateInfoText() {
  uint32_t rgb = 0;
  if (m_pointer.x() >= 0 && m_pointer.y() >= 0 && m_pointer.x() < m_frozen.width &&
      m_pointer.y() < m_frozen.height)
    rgb = m_frozen.At(m_pointer.x(), m_pointer.y());
  QString text = QString::fromUtf8(kPixelLine).arg((rgb >> 16) & 0xFF).arg((rgb >> 8) & 0xFF).arg(rgb & 0xFF);
  if (!m_hasSelection && !m_dragging)
    text += QString::fromUtf8(kHintIdle);
  else if (m_hasSelection && !m_dragging)
    text += QString::fromUtf8(kHintSelected);
  else if (m_hasSelection && m_dragging)
    text += QString::fromUtf8(kHintDragging);
  m_infoText = text;
  if (m_infoBox) m_infoBox->SetText(text);
}

void CCatchScreenDlg::drawCoordinateBox(QPainter& p, const QRect& rect) {
  QFont font("SimSun");
  font.setPointSize(9);
  p.setFont(font);
  const QFontMetrics metrics(font);
  const int h = metrics.height() + metrics.leading();
  const QString lines[6] = {
      QString::fromUtf8(" 顶点位置 "), QString(" (%1,%2)").arg(rect.left()).arg(rect.top()),
      QString::fromUtf8(" 矩形大小 "), QString(" (%1,%2)").arg(rect.width()).arg(rect.height()),
      QString::fromUtf8(" 光标坐标 "), QString(" (%1,%2)").arg(m_pointer.x()).arg(m_pointer.y()),
  };
  // As wide as the label with two blanks, or as the widest value when its
  // digits need more.
  int width = metrics.horizontalAdvance(QString::fromUtf8("顶点位置  "));
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line) + 2);
  const QRect box = CoordinateBox(m_pointer, width, h, this->width());
  m_lastCoordinateBox = box;
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(box);
  for (int i = 0; i < 6; ++i) p.drawText(box.left(), box.top() + 2 + i * h + metrics.ascent(), lines[i]);
}

void CCatchScreenDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, m_image);
  if (!m_hasSelection) return;
  const Edges r = m_rect.Normalized();
  const QRect selection(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
  // The tracker: a solid outline just outside the selection, handles inside.
  p.setPen(QPen(QColor(0, 0x78, 0xd7), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(selection.adjusted(-1, -1, 0, 0));
  for (const auto& [hit, square] : Handles(r)) p.fillRect(square, QColor(0, 0x78, 0xd7));
  if (m_buttonHeld) {
    const QRect outer(QPoint(r.left - 1, r.top - 1), QPoint(r.right, r.bottom));
    drawCoordinateBox(p, outer);
  }
}

void CCatchScreenDlg::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  m_pointer = pos;
  if (event->button() == Qt::RightButton) {
    if (m_hasSelection)
      dropSelection();
    else
      OnCancel();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const Hit hit = m_hasSelection ? HitTest(m_rect, pos) : kHitNothing;
  m_buttonHeld = true;
  if (hit == kHitNothing) {
    // A new selection only after the old one is dropped (right click).
    if (!m_hasSelection) {
      m_press = pos;
      m_dragging = true;
    }
  } else {
    m_tracking = hit;
    m_trackFrom = pos;
    m_trackStart = m_rect.Normalized();
  }
  invalidateAroundInfoBox();
  updateInfoText();
}

void CCatchScreenDlg::mouseMoveEvent(QMouseEvent* event) {
  m_pointer = event->position().toPoint();
  if (m_tracking != kHitNothing) {
    m_rect = Tracked(m_trackStart, m_tracking, m_pointer - m_trackFrom);
    invalidateAroundInfoBox();
  } else if (m_dragging) {
    // The pixels from the press to the pointer, both included, whichever
    // way the drag went: the same two corners give the same region.
    m_rect = Edges{m_press.x(), m_press.y(), m_pointer.x(), m_pointer.y()}.Normalized();
    ++m_rect.right;
    ++m_rect.bottom;
    m_hasSelection = true;
    invalidateAroundInfoBox();
  }
  updateInfoText();
}

void CCatchScreenDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_tracking = kHitNothing;
  m_buttonHeld = m_dragging = false;
  invalidateAroundInfoBox();
  updateInfoText();
}

void CCatchScreenDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_hasSelection) return;
  if (HitTest(m_rect, event->position().toPoint()) != kHitMiddle) return;
  deliver(m_rect);
  dropSelection();
  end();
}

void CCatchScreenDlg::deliver(const Edges& rect) {
  const desktop::Picture region = Cut(m_frozen, rect);
  if (region.Empty()) return;
  if (m_host.target) m_host.target->SetPageImage(region);
  std::vector<uint8_t> jpeg = EncodeJpeg(region);
  if (!jpeg.empty() && m_host.send) m_host.send(std::move(jpeg));
}

void CCatchScreenDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      OnCancel();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      break;  // never closes the tool
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
      break;  // the application's filter has moved the selection
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

bool CCatchScreenDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !m_hasSelection) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || (widget != this && !isAncestorOf(widget))) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() < Qt::Key_Left || key->key() > Qt::Key_Down) return false;
  m_rect = Nudged(m_rect, key->key(), key->modifiers() & Qt::ShiftModifier);
  invalidateAroundInfoBox();
  return false;
}
