#include "client/shell/CVideoDlg.h"

#include <QPainter>
#include <algorithm>

#include "render/VideoWidget.h"

CVideoDlg::CVideoDlg(QWidget* parent) : QWidget(parent) {
  setObjectName("149");
  for (int slot = 0; slot < videolayout::kVideoViewWindows; ++slot) {
    auto* w = new render::VideoWidget(this);
    w->setObjectName(QString::number(videolayout::kSlotControlIds[slot]));
    w->hide();
    m_windows[slot] = w;
  }
  m_frame = new QWidget(this);
  m_frame->setObjectName(QString::number(videolayout::kHiddenFrameControl));
  m_frame->hide();
}

render::VideoWidget* CVideoDlg::Window(int slot) const {
  return slot >= 0 && slot < videolayout::kVideoViewWindows ? m_windows[slot] : nullptr;
}

QWidget* CVideoDlg::Control(int id) const {
  if (id == videolayout::kHiddenFrameControl) return m_frame;
  for (int slot = 0; slot < videolayout::kVideoViewWindows; ++slot)
    if (videolayout::kSlotControlIds[slot] == id) return m_windows[slot];
  return nullptr;
}

QRect CVideoDlg::PictureRect(const QRect& pane) {
  const QRect inner = pane.adjusted(kBorder, kBorder, -kBorder, -kBorder - kCaptionHeight);
  return inner.width() > 0 && inner.height() > 0 ? inner : QRect();
}

void CVideoDlg::SetPanes(std::vector<QRect> panes) {
  m_panes = std::move(panes);
  update();
}

QString CVideoDlg::Caption(int slot) const {
  const std::string user = m_captionSource ? m_captionSource(slot) : std::string();
  return QString::number(slot + 1) + "  " + QString::fromStdString(user.empty() ? kEmptyPane : user);
}

void CVideoDlg::paintEvent(QPaintEvent*) {
  if (isMinimized()) return;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  QFont font = painter.font();
  font.setPixelSize(kCaptionHeight - 6);
  painter.setFont(font);
  for (size_t slot = 0; slot < m_panes.size(); ++slot) {
    const QRect pane = m_panes[slot];
    if (pane.width() <= 2 * kBorder || pane.height() <= 2 * kBorder) continue;
    // The border: a grey frame the width of the gap between two panes.
    painter.fillRect(pane, QColor(70, 70, 70));
    const QRect inner = pane.adjusted(kBorder, kBorder, -kBorder, -kBorder);
    painter.fillRect(inner, Qt::black);
    const QRect strip(inner.left(), inner.bottom() + 1 - kCaptionHeight, inner.width(),
                      std::min(kCaptionHeight, inner.height()));
    painter.fillRect(strip, QColor(32, 32, 40));
    const bool empty = !m_captionSource || m_captionSource(static_cast<int>(slot)).empty();
    painter.setPen(empty ? QColor(150, 150, 150) : QColor(255, 255, 255));
    painter.drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     Caption(static_cast<int>(slot)));
  }
}

void CVideoDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_onResize) m_onResize();
}
