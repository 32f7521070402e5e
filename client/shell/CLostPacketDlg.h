// Dialog 320 "数据传输率统计（接收）": the received video's losses and the
// playback failures over windows of 30 seconds, counted by the receive and
// playback paths into ReceiveStatistics. Opening it starts a new window.
#pragma once

#include <QDialog>

#include "client/core/TrafficStatistics.h"

class QLabel;
class QTimer;

class CLostPacketDlg : public QDialog {
 public:
  explicit CLostPacketDlg(ReceiveStatistics& stats, QWidget* parent = nullptr);
  // One second of the count-down (the dialog's timer calls it).
  void OnTick();
  QString Figure(int controlId) const;

 private:
  ReceiveStatistics& m_stats;
  QLabel* m_figures[6] = {};  // 1253, 1254, 1255, 1252, 1256, 1257
  QLabel* m_countdown = nullptr;
  QTimer* m_timer = nullptr;
};
