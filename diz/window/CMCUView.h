// The server window's view: a control panel, not a conference view; it
// shows the server's picture stretched over its whole area.
#pragma once

#include <QWidget>

class CMCUView : public QWidget {
 public:
  explicit CMCUView(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
