#include "client/shell/CPaneView.h"

#include <QListWidget>
#include <QToolBar>

CPaneView::CPaneView(QWidget* client, QWidget* parent) : QWidget(parent) {
  SetClientWindow(client ? client : new QListWidget);
}

void CPaneView::SetClientWindow(QWidget* client) {
  if (m_clientWindow == client) return;
  delete m_clientWindow;
  m_clientWindow = client;
  if (m_clientWindow) {
    m_clientWindow->setParent(this);
    m_clientWindow->show();
  }
  place();
}

void CPaneView::SetToolBar(QToolBar* toolBar) {
  if (m_toolBar == toolBar) return;
  delete m_toolBar;
  m_toolBar = toolBar;
  if (m_toolBar) {
    m_toolBar->setParent(this);
    m_toolBar->setIconSize(QSize(23, 23));
    m_toolBar->setMovable(false);
    m_toolBar->show();
  }
  place();
}

void CPaneView::ShowToolBar(bool show) {
  if (!m_toolBar) return;
  m_toolBar->setVisible(show);
  place();
}

void CPaneView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void CPaneView::place() {
  int top = 0;
  if (m_toolBar && !m_toolBar->isHidden()) {
    top = m_toolBar->sizeHint().height();
    m_toolBar->setGeometry(0, 0, width(), top);
  }
  if (m_clientWindow) m_clientWindow->setGeometry(0, top, width(), std::max(0, height() - top));
}
