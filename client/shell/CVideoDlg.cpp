#include "client/shell/CVideoDlg.h"

#include <QPainter>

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

void CVideoDlg::paintEvent(QPaintEvent*) {
  if (isMinimized()) return;
  QPainter(this).fillRect(rect(), Qt::black);
}

void CVideoDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_onResize) m_onResize();
}
