// The client's small dialogs: the box that waits for the approval of a
// waiting-room entry (361).
#pragma once

#include <QDialog>

// 361: "等待会议室". Admitted (1282) ends it with OK, refused (1283), "取消"
// and closing with cancel.
class CWaitingDlg : public QDialog {
 public:
  explicit CWaitingDlg(QWidget* parent = nullptr);
  void OnAdmitted();
  void OnRefused();
};
