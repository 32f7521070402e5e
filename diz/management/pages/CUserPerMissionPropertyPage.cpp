#include "diz/management/pages/CUserPerMissionPropertyPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "common/xmldocs/CXmlMessageDoc.h"
#include "common/xmldocs/UserImportFile.h"

using pages::Q;
using pages::S;

namespace {

const char* const kWarning = "警告";
const char* const kNotice = "提示";

}  // namespace

CUserPerMissionPropertyPage::CUserPerMissionPropertyPage(pages::PageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName("209");
  setWindowTitle("用户管理");
  m_list = new pages::ReportList(
      {{"用户ID", 0}, {"用户名称", 80}, {"密码", 80}, {"是否主席", 80}, {"部门名称", 80}, {"电话", 130}},
      context.Dpi());
  m_list->setObjectName("1102");
  m_name = pages::Edit("1001");
  m_password = pages::Edit("1108", true);
  m_rights = new QComboBox;
  m_rights->setObjectName("1021");
  m_rights->setEditable(true);
  m_rights->setInsertPolicy(QComboBox::InsertAlphabetically);
  m_dept = new pages::ReloadingCombo;
  m_dept->setObjectName("1012");
  m_phone = pages::Edit("1007");
  auto* add = pages::Button("添加", "1");
  add->setDefault(true);
  auto* remove = pages::Button("删除", "1107");
  auto* modify = pages::Button("修改", "1078");
  auto* batch = pages::Button("批量添加", "1110");

  auto* group = new QGroupBox("用户管理");
  auto* grid = new QGridLayout(group);
  grid->addWidget(m_list, 0, 0, 1, 10);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {add, remove, modify, batch}) buttons->addWidget(b);
  buttons->addStretch();
  grid->addLayout(buttons, 0, 10);
  int column = 0;
  auto field = [&](const char* label, QWidget* w) {
    grid->addWidget(new QLabel(QString::fromUtf8(label)), 1, column++);
    grid->addWidget(w, 1, column++);
  };
  field("用户名", m_name);
  field("密码", m_password);
  field("权限", m_rights);
  field("部门", m_dept);
  field("电话", m_phone);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);

  connect(m_list, &QTableWidget::cellClicked, this, [this] { OnUserListClick(); });
  connect(add, &QPushButton::clicked, this, [this] { OnAddUser(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDeleteUser(); });
  connect(modify, &QPushButton::clicked, this, [this] { OnModifyUser(); });
  connect(batch, &QPushButton::clicked, this, [this] { OnBatchAddUsers(); });
  m_dept->beforePopup = [this] { LoadDepartments(); };

  // The set-up.
  m_rights->addItem("观众");
  m_rights->addItem("主席");
  LoadDepartments();
  m_dept->setCurrentIndex(0);
  LoadUsers();
}

void CUserPerMissionPropertyPage::LoadDepartments() {
  const auto depts = m_context.admin.Depts(AdminScope::Super());
  if (!depts) return;
  const int kept = m_dept->currentIndex();
  m_depts = *depts;
  m_dept->clear();
  m_dept->addItem("无");
  for (const DeptRecord& d : m_depts) m_dept->addItem(Q(d.deptName));
  m_dept->setCurrentIndex(kept < m_dept->count() ? kept : -1);
}

QString CUserPerMissionPropertyPage::deptName(int32_t id) const {
  for (const DeptRecord& d : m_depts)
    if (LeadingInteger(d.deptID) == id) return Q(d.deptName);
  return "无";
}

int32_t CUserPerMissionPropertyPage::selectedDept() const {
  const int s = m_dept->currentIndex();
  if (s <= 0 || s - 1 >= static_cast<int>(m_depts.size())) return 0;
  return LeadingInteger(m_depts[s - 1].deptID);
}

QStringList CUserPerMissionPropertyPage::rowTexts(const UserRecord& u) const {
  return {Q(u.userID),
          Q(u.userName),
          "*",
          u.isChairMan == "1" ? "主席" : "观众",
          deptName(LeadingInteger(u.deptID)),
          Q(u.phone)};
}

void CUserPerMissionPropertyPage::LoadUsers() {
  m_list->setRowCount(0);
  const auto users = m_context.admin.Users(AdminScope::Super());
  if (!users) return;
  m_users = *users;
  for (const UserRecord& u : m_users) m_list->AppendRow(rowTexts(u));
}

void CUserPerMissionPropertyPage::OnUserListClick() {
  const int r = m_list->FirstSelectedRow();
  if (r < 0 || r >= static_cast<int>(m_users.size())) return;
  const UserRecord& u = m_users[r];
  m_selectedId = LeadingInteger(u.userID);
  m_name->setText(Q(u.userName));
  // The stored password is never shown: left empty, a change keeps it.
  m_password->clear();
  m_phone->setText(Q(u.phone));
  m_rights->setCurrentText(u.isChairMan == "1" ? "主席" : "观众");
  const int32_t dept = LeadingInteger(u.deptID);
  if (dept == 0) {
    m_dept->setCurrentIndex(0);
  } else {
    for (size_t i = 0; i < m_depts.size(); ++i)
      if (LeadingInteger(m_depts[i].deptID) == dept) {
        m_dept->setCurrentIndex(static_cast<int>(i) + 1);
        break;
      }
  }
}

void CUserPerMissionPropertyPage::OnAddUser() {
  UserRecord u;
  u.userName = S(m_name->text());
  if (u.userName.empty()) return m_context.prompter.Warn(kWarning, "用户名称不能为空");
  const auto taken = m_context.admin.UserNameTaken(u.userName);
  if (!taken || *taken) return m_context.prompter.Warn(kWarning, "用户名重复");
  u.password = S(m_password->text());
  if (pages::GbkBytes(u.password) > pages::kMaxPasswordBytes)
    return m_context.prompter.Warn(kWarning, "密码超过22个字符");
  u.isChairMan = m_rights->currentText() == "主席" ? "1" : "0";
  u.deptID = std::to_string(selectedDept());
  u.phone = S(m_phone->text());
  const auto made = m_context.admin.AddUser(u, AdminScope::Super());
  if (!made) return;
  m_users.push_back(*made);
  m_list->AppendRow(rowTexts(*made));
}

void CUserPerMissionPropertyPage::OnModifyUser() {
  if (m_selectedId == -1) return;
  UserRecord u;
  u.userID = std::to_string(m_selectedId);
  u.userName = S(m_name->text());
  u.password = S(m_password->text());
  if (pages::GbkBytes(u.password) > pages::kMaxPasswordBytes)
    return m_context.prompter.Warn(kWarning, "密码超过22个字符");
  if (u.userName.empty()) return m_context.prompter.Warn(kWarning, "用户名称不能为空");
  u.isChairMan = m_rights->currentText() == "主席" ? "1" : "0";
  u.deptID = std::to_string(selectedDept());
  u.phone = S(m_phone->text());
  // A name another user has (in any letter case) is refused.
  const auto changed = m_context.admin.UpdateUser(u, AdminScope::Super());
  if (!changed) return m_context.prompter.Warn(kWarning, "用户名重复");
  if (const int i = pages::IndexOf(m_users, m_selectedId, &UserRecord::userID); i >= 0) {
    m_users[i] = *changed;
    m_list->SetRow(i, rowTexts(*changed));
  }
  m_password->clear();
  m_selectedId = -1;
}

void CUserPerMissionPropertyPage::OnDeleteUser() {
  const int r = m_list->FirstSelectedRow();
  if (r < 0) return m_context.prompter.Inform(kNotice, "请选择一项在删除!");
  if (m_selectedId == -1) return;
  if (m_selectedId == CAdminDatabase::kAdministratorId)
    return m_context.prompter.Inform(kNotice, "超级管理员不能删除!");
  if (!m_context.admin.DeleteUser(std::to_string(m_selectedId), AdminScope::Super())) return;
  if (const int i = pages::IndexOf(m_users, m_selectedId, &UserRecord::userID); i >= 0) {
    m_users.erase(m_users.begin() + i);
    m_list->RemoveRowSelectingAbove(i);
  }
  m_selectedId = -1;
}

void CUserPerMissionPropertyPage::OnBatchAddUsers() {
  m_context.prompter.Ask(
      kNotice,
      "请选择批量添加用户的文件，后缀名是.csv,格式是用户名,密码，注意分割是用英文逗号，是否确认"
      "需要批量导入用户名和密码",
      [this](bool yes) {
        if (!yes) return;
        ui::Prompter::FileChoice choice;
        choice.caption = "批量添加";
        choice.filter = "CSV文件 (*.csv);;所有文件 (*)";
        choice.suffix = "csv";
        m_context.prompter.ChooseFile(choice, [this](std::string path) {
          if (!path.empty()) importFile(path);
        });
      });
}

void CUserPerMissionPropertyPage::importFile(const std::string& path) {
  const auto entries = userimport::ReadFile(path);
  if (!entries) return m_context.prompter.Warn(kNotice, "无法打开选择的批量用户文件！");
  for (const userimport::Entry& e : *entries) {
    UserRecord u;
    u.userName = e.name;
    u.password = e.password;
    // The same add as the button's: a taken name is skipped.
    const auto taken = m_context.admin.UserNameTaken(u.userName);
    if (!taken || *taken) continue;
    u.isChairMan = "0";
    u.deptID = "0";
    const auto made = m_context.admin.AddUser(u, AdminScope::Super());
    if (!made) continue;
    m_users.push_back(*made);
    m_list->AppendRow(rowTexts(*made));
  }
}
