// 359, "审批等候室": the users waiting to enter this room, each line with
// its check box; "审核通过" admits and "审核不通过" refuses the checked ones
// in list order, then the list is asked for again, as "刷新" does. The
// list shows what the server's last end record (1281) left in the main
// window's waiting list.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QListWidget;

class CAnswerWaitingRoomDlg : public QDialog {
 public:
  struct Hooks {
    std::function<std::vector<std::string>()> waiting;  // the main window's waiting list
    std::function<void()> query;                        // asks the server for the list
    std::function<void()> refresh;                      // empties the list, then asks
    // Answers each name (admit or refuse), then empties the list and asks.
    std::function<void(const std::vector<std::string>& names, bool admit)> answer;
  };

  explicit CAnswerWaitingRoomDlg(Hooks hooks, QWidget* parent = nullptr);

  // 1281: the list as the server sent it, every line unchecked.
  void OnWaitingListReady();
  void OnRefresh();
  void OnAnswer(bool admit);
  void OnSelectAll(bool on);
  std::vector<std::string> Checked() const;

  QListWidget* List() const { return m_list; }
  QCheckBox* SelectAll() const { return m_all; }

 private:
  void clear();

  Hooks m_hooks;
  QListWidget* m_list = nullptr;
  QCheckBox* m_all = nullptr;
};
