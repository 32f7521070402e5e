#include "client/controls/CBannerStatic.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cstdlib>

CBannerStatic::CBannerStatic(QWidget* parent) : CMultiColorStatic(parent) {
  m_timer.setSingleShot(true);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
  setMouseTracking(true);
}

void CBannerStatic::SetSpeed(int speed) {
  if (speed < -1000 || speed > 1000) return;
  if (speed == 0) {
    m_timer.stop();
    return;
  }
  m_speed = speed;
  recomputePeriod();
  // A tick still due is replaced, so one chain of ticks goes on.
  m_timer.start(m_period);
}

void CBannerStatic::recomputePeriod() {
  if (m_speed != 0) m_period = std::abs(10000 / m_speed);
}

void CBannerStatic::Tick() {
  const bool hasPieces = !m_pieces.empty();
  if (hasPieces && m_scrollEnabled) {
    if (m_speed > 0) {
      if (--m_offset + m_textWidth < 0) m_offset = width();
    } else if (m_speed < 0) {
      if (++m_offset > width()) {
        m_offset = -m_textWidth;
        update();
      }
    }
  }
  if (hasPieces) scroll(m_speed > 0 ? -1 : 1, 0, rect());
  m_timer.start(m_period);
}

int CBannerStatic::HitTest(int x) const {
  if (m_starts.empty() || x < m_starts.front()) return -1;
  for (size_t i = 1; i < m_starts.size(); ++i)
    if (m_starts[i] > x) return int(i) - 1;
  return x < m_offset + m_textWidth ? int(m_starts.size()) - 1 : -1;
}

void CBannerStatic::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRect(rect());
  painter.fillRect(event->rect(), QColor(int(m_background & 0xFF), int(m_background >> 8 & 0xFF),
                                         int(m_background >> 16 & 0xFF)));
  m_starts.clear();
  m_textWidth = drawPieces(&painter, m_offset, event->rect(), &m_starts);
}

void CBannerStatic::resizeEvent(QResizeEvent* event) {
  CMultiColorStatic::resizeEvent(event);
  recomputePeriod();
  update();
}

void CBannerStatic::mousePressEvent(QMouseEvent* event) {
  const int piece = event->button() == Qt::LeftButton ? HitTest(event->position().toPoint().x()) : -1;
  if (piece >= 0 && m_click) {
    event->accept();
    m_click(parentWidget(), piece, this);
    return;
  }
  // Qt hands an ignored event to the parent in the parent's coordinates.
  event->ignore();
}

void CBannerStatic::mouseReleaseEvent(QMouseEvent* event) { event->ignore(); }

void CBannerStatic::mouseMoveEvent(QMouseEvent* event) {
  m_lastMouse = event->position().toPoint();
  setCursor(HitTest(m_lastMouse.x()) >= 0 ? m_hand : m_arrow);
  event->ignore();
}
