// A vote's result "查看投票" (dialog 238): the content and, per option, its
// voters counted, their share and their names (or "无记名投票"), redrawn
// every 500 ms when the number of results in the meeting's list changes;
// it shows the list's first result. Window thread.
#pragma once

#include <QDialog>
#include <QTimer>

class QLineEdit;
class QPushButton;
class QTableWidget;
class VoteRequests;

class CVoteResult : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 500;

  explicit CVoteResult(VoteRequests& requests, QWidget* parent = nullptr);

  QLineEdit* m_content;   // 1172, read-only
  QTableWidget* m_list;   // 1102
  QPushButton* m_ok;      // 1 "确定"
  QPushButton* m_cancel;  // 2 "取消"

  int Shown() const { return m_shown; }

 public slots:
  void OnTimer();

 private:
  VoteRequests& m_requests;
  QTimer m_timer;
  int m_shown = 0;
};
