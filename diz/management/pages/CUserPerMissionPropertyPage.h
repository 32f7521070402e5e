// The page "用户管理" of the server's administration sheet: the user
// accounts, listed, added, changed and deleted on the server's database,
// and imported from a CSV file of "name,password" lines. The administrator
// row (user 1) is never listed and cannot be deleted; no stored password is
// shown: the password edit starts empty, and a change with it empty keeps
// the password.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "diz/management/pages/PageKit.h"

class CUserPerMissionPropertyPage : public QWidget {
 public:
  explicit CUserPerMissionPropertyPage(pages::PageContext& context, QWidget* parent = nullptr);

  void OnUserListClick();
  void OnAddUser();
  void OnModifyUser();
  void OnDeleteUser();
  void OnBatchAddUsers();
  void LoadDepartments();
  void LoadUsers();

  pages::ReportList* List() const { return m_list; }
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* PasswordEdit() const { return m_password; }
  QComboBox* RightsBox() const { return m_rights; }
  QComboBox* DeptBox() const { return m_dept; }
  QLineEdit* PhoneEdit() const { return m_phone; }
  int SelectedUserId() const { return m_selectedId; }

 private:
  QStringList rowTexts(const UserRecord& u) const;
  QString deptName(int32_t id) const;
  // The department of the box's selection: entry 0 or none is "无" (0).
  int32_t selectedDept() const;
  void importFile(const std::string& path);

  pages::PageContext& m_context;
  pages::ReportList* m_list;
  QLineEdit* m_name;
  QLineEdit* m_password;
  QComboBox* m_rights;
  pages::ReloadingCombo* m_dept;
  QLineEdit* m_phone;
  std::vector<UserRecord> m_users;
  std::vector<DeptRecord> m_depts;
  int m_selectedId = -1;
};
