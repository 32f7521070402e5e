// The members' voting "正在投票列表" (dialog 239): the room's open votes,
// redrawn every 500 ms as in the management dialog; the selected vote's
// options with check boxes; casting a ballot (4) after its checks, and the
// result (8, then the result dialog). The ballot's answer comes as a
// message of the main window. Window thread.
#pragma once

#include <QDialog>
#include <QTimer>

class QPushButton;
class QTableWidget;
class VoteRequests;
namespace ui {
class Prompter;
}

class CVotingDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 500;

  CVotingDlg(VoteRequests& requests, ui::Prompter& prompter, QWidget* parent = nullptr);

  QTableWidget* m_list;     // 1102
  QTableWidget* m_options;  // 1143, a check box per row
  QPushButton* m_cast;      // 1 "投票"
  QPushButton* m_result;    // 1173 "查看投票信息"

  int Selected() const { return m_selected; }

 public slots:
  void OnTimer();
  void OnClickList();
  void OnCast();
  void OnResult();

 private:
  VoteRequests& m_requests;
  ui::Prompter& m_prompter;
  QTimer m_timer;
  int m_selected = -1;
  int m_shown = 0;
};
