// The receivers of a file just uploaded ("选择接收文件的用户"): the online
// members and, once the user list has come, the user table, each once and
// never the own user; at most 30 ticked names shorter than 30 bytes go in
// the distribution record, and the system message names them.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class FilesFrame;
class QCheckBox;
class QTimer;
class QTreeWidget;

class CFileUserDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTimerMs = 500;

  CFileUserDlg(FilesFrame& frame, std::string fileName, QWidget* parent = nullptr);

  void RefreshUsers();
  std::vector<std::string> Shown() const;
  // Ticks the rows of these names (a test's, or "全选"'s, hand).
  void Tick(const std::vector<std::string>& names, bool on = true);
  QCheckBox* Online() const { return m_online; }
  QCheckBox* Table() const { return m_table; }
  QCheckBox* All() const { return m_all; }
  bool TimerActive() const;

 public slots:
  void accept() override;

 private:
  void onTimer();
  void send(const std::vector<std::string>& names);

  FilesFrame& m_frame;
  const std::string m_fileName;
  QTreeWidget* m_list;
  QCheckBox *m_online, *m_table, *m_all;
  QTimer* m_timer;
  int m_ticks = 0;
  int m_lastSize = -1;
};
