#include "client/shell/CVideoConferenceView.h"

#include <QKeyEvent>

CVideoConferenceView::CVideoConferenceView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
}

void CVideoConferenceView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && m_onEscape) m_onEscape();
  QWidget::keyPressEvent(event);
}
