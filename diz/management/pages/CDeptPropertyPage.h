// The page "部门管理" of the server's administration sheet: the
// departments, listed, added, changed and deleted on the server's
// database. A name another department has is refused on add.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include "diz/management/pages/PageKit.h"

class CDeptPropertyPage : public QWidget {
 public:
  explicit CDeptPropertyPage(pages::PageContext& context, QWidget* parent = nullptr);

  void LoadDepartments();
  void OnDeptListClick();
  void OnAddDept();
  void OnModifyDept();
  void OnDeleteDept();

  pages::ReportList* List() const { return m_list; }
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* ManagerEdit() const { return m_manager; }
  QLineEdit* PhoneEdit() const { return m_phone; }
  int SelectedDeptId() const { return m_selectedId; }

 private:
  static QStringList rowTexts(const DeptRecord& d);

  pages::PageContext& m_context;
  pages::ReportList* m_list;
  QLineEdit* m_name;
  QLineEdit* m_manager;
  QLineEdit* m_phone;
  std::vector<DeptRecord> m_depts;
  int m_selectedId = -1;
};
