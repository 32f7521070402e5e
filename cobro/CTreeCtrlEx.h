// The tree of the side bars: painted on a light blue ground, without
// flicker, and repainted whole after every mouse move and size change.
#pragma once

#include <QTreeWidget>

class CTreeCtrlEx : public QTreeWidget {
 public:
  static const QColor kGround;  // RGB(214, 238, 255)
  explicit CTreeCtrlEx(QWidget* parent = nullptr);

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
};
