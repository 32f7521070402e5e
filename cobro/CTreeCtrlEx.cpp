#include "cobro/CTreeCtrlEx.h"

#include <QHeaderView>
#include <QPalette>

const QColor CTreeCtrlEx::kGround(214, 238, 255);

CTreeCtrlEx::CTreeCtrlEx(QWidget* parent) : QTreeWidget(parent) {
  // Qt paints through a back buffer already; the ground is the base colour.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, kGround);
  setPalette(palette);
  setAutoFillBackground(true);
  header()->hide();
  setMouseTracking(true);
}

void CTreeCtrlEx::mouseMoveEvent(QMouseEvent* e) {
  QTreeWidget::mouseMoveEvent(e);
  viewport()->update();
}

void CTreeCtrlEx::resizeEvent(QResizeEvent* e) {
  QTreeWidget::resizeEvent(e);
  viewport()->update();
}
