// The console's page "部门管理": the departments the dispatcher keeps from
// the server's answers, redrawn every 500 ms, added, changed and deleted
// through the server (72/12, 14, 13; the list with 15). The server decides
// about names; the page sends what is typed.
#pragma once

#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "client/admin/ui/AdminPageKit.h"
#include "ui/admin/ReportList.h"

class CDeptPropertyPage : public QWidget {
 public:
  explicit CDeptPropertyPage(adminpages::PageContext& context, QWidget* parent = nullptr);

  void OnTimer();
  void OnDeptListClick();
  void OnAddDept();
  void OnModifyDept();
  void OnDeleteDept();

  int SelectedDeptId() const { return m_selectedId; }
  int RowsDrawn() const { return m_rowsDrawn; }

  adminui::ReportList* m_list;  // 1000
  QLineEdit* m_name;            // 1014
  QLineEdit* m_manager;         // 1015
  QLineEdit* m_phone;           // 1006
  QTimer* m_timer;

 private:
  adminpages::PageContext& m_context;
  int m_selectedId = -1;
  int m_rowsDrawn = 0;
};
