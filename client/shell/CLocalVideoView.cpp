#include "client/shell/CLocalVideoView.h"

#include <QToolBar>

#include "render/VideoWidget.h"

const CLocalVideoView::Button CLocalVideoView::kButtons[6] = {
    {32771, 3, "云台向左"}, {32772, 4, "云台向右"},     {32922, 1, "云台向上"},
    {32774, 2, "云台向下"}, {32776, 8, "云台焦距缩小"}, {32923, 9, "云台焦距放大"},
};

CLocalVideoView::CLocalVideoView(QWidget* parent) : CPaneView(new render::VideoWidget, parent) {
  m_bar = new QToolBar;
  m_bar->setObjectName("130");
  for (const Button& b : kButtons) {
    QAction* a = m_bar->addAction(QString::fromUtf8(b.tip).right(2));
    a->setObjectName(QString::number(b.id));
    a->setToolTip(QString::fromUtf8(b.tip));
    connect(a, &QAction::triggered, this, [this, c = b.command] { press(c); });
    // Separators as the bar groups them: left | right | up, down | out | in.
    if (b.id == 32771 || b.id == 32772 || b.id == 32774 || b.id == 32776) m_bar->addSeparator();
  }
  SetToolBar(m_bar);
  ShowToolBar(false);  // hidden at start
}

render::VideoWidget* CLocalVideoView::Picture() const {
  return static_cast<render::VideoWidget*>(ClientWindow());
}

void CLocalVideoView::ShowPtzBar(bool show) {
  m_ptzBarShown = show;
  ShowToolBar(show);
}

void CLocalVideoView::press(int command) {
  if (m_ptz) m_ptz->Command(command, !m_movement);
  m_movement = !m_movement;
}
