#include "cobro/CHistoryBar.h"

#include <QMainWindow>

#include "cobro/CFavoriteBar.h"
#include "cobro/CTreeCtrlEx.h"

CHistoryBar::CHistoryBar() : QDockWidget(QStringLiteral("历史纪录")) {}

bool CHistoryBar::Create(QMainWindow* frame) {
  if (!frame) return false;
  setParent(frame);
  setAllowedAreas(Qt::LeftDockWidgetArea);
  m_tree = new CTreeCtrlEx(this);
  m_tree->setObjectName(QStringLiteral("2002"));
  m_tree->setRootIsDecorated(true);
  m_tree->setAllColumnsShowFocus(true);
  setWidget(m_tree);
  resize(CFavoriteBar::kDefaultWidth, CFavoriteBar::kDefaultHeight);
  frame->addDockWidget(Qt::LeftDockWidgetArea, this);
  return true;
}
