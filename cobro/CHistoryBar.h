// The history side bar: a docked tree that nothing fills. The frame does not
// make it; a frame that wants it calls Create.
#pragma once

#include <QDockWidget>

class CTreeCtrlEx;
class QMainWindow;

class CHistoryBar : public QDockWidget {
 public:
  CHistoryBar();
  bool Create(QMainWindow* frame);
  CTreeCtrlEx* Tree() const { return m_tree; }

 private:
  CTreeCtrlEx* m_tree = nullptr;
};
