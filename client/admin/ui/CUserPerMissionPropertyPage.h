// The consoles' page "用户管理": the users the dispatcher keeps from the
// server's answers (72/3, 0, 2, 16), redrawn every 500 ms, added, changed
// and deleted through the server (72/0, 2, 1), found by name, and imported
// from a CSV file of "name,password" lines (the reader the server's own
// page uses). No stored password is shown: the password edit starts empty,
// and a change with it empty keeps the stored one. In a department
// manager's console the department box is his, fixed.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "client/admin/ui/AdminPageKit.h"
#include "ui/admin/ReportList.h"

class CUserPerMissionPropertyPage : public QWidget {
 public:
  explicit CUserPerMissionPropertyPage(adminpages::PageContext& context, QWidget* parent = nullptr);

  void OnTimer();
  void OnUserListClick();
  void OnFindUser();
  void OnAddUser();
  void OnModifyUser();
  void OnDeleteUser();
  void OnBatchAddUsers();
  // Sends one add per entry of the file; false when it cannot be read.
  bool ImportFile(const std::string& path);

  int SelectedUserId() const { return m_selectedId; }
  int SelectedRow() const { return m_selectedRow; }
  int RowsDrawn() const { return m_rowsDrawn; }
  // The row the last find highlighted, in this program run (-1: none).
  static int LastHighlightedRow();

  adminui::ReportList* m_list;  // 1102
  QLineEdit* m_name;            // 1001
  QLineEdit* m_password;        // 1108
  QComboBox* m_rights;          // 1021
  QComboBox* m_dept;            // 1018
  QLineEdit* m_phone;           // 1006
  QTimer* m_timer;

 private:
  // The department of the box's choice: "" for "无" or none; a manager's
  // own department always.
  std::string chosenDept(const AdminLists& lists) const;

  adminpages::PageContext& m_context;
  int m_rowsDrawn = 0;
  int m_selectedRow = -1;
  int m_selectedId = -1;
};
