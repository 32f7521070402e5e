// The chairman's vote management "投票管理" (dialog 237): the room's votes
// with their status, kind and choice, redrawn every 500 ms from the meeting's
// vote list when its size differs from the rows shown or the list changed;
// new, edit, delete, and publish or end the selected vote. Rows are entries
// of the meeting's list, addressed by index. Window thread.
#pragma once

#include <QDialog>
#include <QTimer>

class QPushButton;
class QTableWidget;
class VoteRequests;
struct VoteInfo;
namespace ui {
class Prompter;
}

class CVoteListDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 500;

  CVoteListDlg(VoteRequests& requests, ui::Prompter& prompter, QWidget* parent = nullptr);

  QTableWidget* m_list;    // 1102
  QPushButton* m_new;      // 1 "新增"
  QPushButton* m_edit;     // 1170 "修改"
  QPushButton* m_delete;   // 1171 "删除"
  QPushButton* m_publish;  // 1026 "发布" / "结束"

  int Selected() const { return m_selected; }
  int Shown() const { return m_shown; }

 public slots:
  void OnTimer();
  void OnClickList();
  void OnNew();
  void OnEdit();
  void OnDelete();
  void OnPublish();

 private:
  bool selectedVote(VoteInfo& out) const;

  VoteRequests& m_requests;
  ui::Prompter& m_prompter;
  QTimer m_timer;
  int m_selected = -1;
  int m_shown = 0;
};
