#include "client/admin/ui/CUserPerMissionPropertyPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QVBoxLayout>

#include "client/admin/AdminRules.h"
#include "common/xmldocs/UserImportFile.h"

using namespace adminpages;

namespace {

const char* const kNotice = "提示";
constexpr size_t kMaxUserPasswordBytes = 22;

// The row the last find highlighted: it outlives the page, so the next
// find clears it also in a later opening of the console.
int g_lastHighlightedRow = -1;

}  // namespace

int CUserPerMissionPropertyPage::LastHighlightedRow() { return g_lastHighlightedRow; }

CUserPerMissionPropertyPage::CUserPerMissionPropertyPage(PageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName("258");
  setWindowTitle("用户管理");
  m_list = new adminui::ReportList(
      {{"用户ID", 0}, {"用户名称", 80}, {"密码", 80}, {"是否主席", 80}, {"部门名称", 80}, {"电话", 130}},
      context.dpi, false, true);
  m_list->setObjectName("1102");
  m_name = Edit("1001");
  m_password = Edit("1108", true);
  m_rights = EditableCombo("1021");
  m_dept = new QComboBox;
  m_dept->setObjectName("1018");
  m_phone = Edit("1006");
  auto* add = Button("添加", "1");
  add->setDefault(true);
  auto* remove = Button("删除", "1107");
  auto* modify = Button("修改", "1078");
  auto* find = Button("查询", "1109");
  auto* batch = Button("批量添加", "1110");

  auto* group = new QGroupBox("用户管理");
  auto* grid = new QGridLayout(group);
  grid->addWidget(m_list, 0, 0, 1, 10);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {find, remove, modify, batch}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(add);
  grid->addLayout(buttons, 0, 10);
  int column = 0;
  auto field = [&](const char* label, QWidget* w) {
    grid->addWidget(new QLabel(QString::fromUtf8(label)), 1, column++);
    grid->addWidget(w, 1, column++);
  };
  field("用户名", m_name);
  field("密码", m_password);
  field("主席权限", m_rights);
  field("部门", m_dept);
  field("电话", m_phone);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);

  connect(m_list, &QTableWidget::cellClicked, this, [this] { OnUserListClick(); });
  connect(add, &QPushButton::clicked, this, [this] { OnAddUser(); });
  connect(find, &QPushButton::clicked, this, [this] { OnFindUser(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDeleteUser(); });
  connect(modify, &QPushButton::clicked, this, [this] { OnModifyUser(); });
  connect(batch, &QPushButton::clicked, this, [this] { OnBatchAddUsers(); });

  m_rights->addItem("否");
  m_rights->addItem("是");
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
  m_timer->start(kRedrawMs);
  m_context.link.SendBare(admin::kListUsers);
  m_context.link.SendBare(admin::kListDepts);
}

void CUserPerMissionPropertyPage::OnTimer() {
  // The copy and the clearing of the mark are one step: a reply that comes
  // meanwhile keeps its mark for the next tick.
  AdminLists lists;
  bool redraw = false;
  m_context.link.UpdateLists([&](AdminLists& l) {
    lists = l;
    redraw = static_cast<int>(l.users.size()) != m_rowsDrawn || l.usersChanged;
    if (redraw) l.usersChanged = false;
  });
  if (redraw) {
    m_list->setRowCount(0);
    for (const UserRecord& u : lists.users) {
      QStringList row;
      for (const std::string& t : admin::UserRow(u, lists.departments)) row << Q(t);
      m_list->AppendRow(row);
    }
    m_rowsDrawn = static_cast<int>(lists.users.size());
  }
  // The department page clears the departments' mark.
  RefreshDepartmentBox(*m_dept, lists);
}

void CUserPerMissionPropertyPage::OnUserListClick() {
  const int r = m_list->FirstSelectedRow();
  m_selectedRow = -1;
  if (r < 0) return;
  const AdminLists lists = m_context.link.Lists();
  if (r >= static_cast<int>(lists.users.size())) return;
  const UserRecord& u = lists.users[static_cast<size_t>(r)];
  m_selectedRow = r;
  m_selectedId = LeadingInteger(u.userID);
  m_name->setText(Q(u.userName));
  // The lists carry no password: left empty, a change keeps the stored one.
  m_password->clear();
  m_rights->setCurrentText(u.isChairMan == "1" ? "是" : "否");
  int entry = 0;
  const int32_t dept = LeadingInteger(u.deptID);
  for (size_t i = 0; i < lists.departments.size(); ++i)
    if (LeadingInteger(lists.departments[i].deptID) == dept) {
      entry = static_cast<int>(i) + 1;
      break;
    }
  if (entry < m_dept->count()) m_dept->setCurrentIndex(entry);
  m_phone->setText(Q(u.phone));
}

void CUserPerMissionPropertyPage::OnFindUser() {
  const std::string name = S(m_name->text());
  if (name.empty()) return m_context.prompter.Inform(kNotice, "请填入用户名");
  const AdminLists lists = m_context.link.Lists();
  int k = -1;
  for (size_t i = 0; i < lists.users.size(); ++i)
    if (lists.users[i].userName == name) {
      k = static_cast<int>(i);
      break;
    }
  if (k < 0 || k >= m_list->rowCount()) return m_context.prompter.Inform(kNotice, "用户名查询不到");
  QItemSelectionModel* selection = m_list->selectionModel();
  if (g_lastHighlightedRow != -1 && g_lastHighlightedRow < m_list->rowCount())
    selection->select(m_list->model()->index(g_lastHighlightedRow, 0),
                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  const QModelIndex index = m_list->model()->index(k, 1);
  selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  m_list->scrollTo(index, QAbstractItemView::EnsureVisible);
  g_lastHighlightedRow = k;
  OnUserListClick();
}

std::string CUserPerMissionPropertyPage::chosenDept(const AdminLists& lists) const {
  // A manager's users are his department's.
  if (lists.departmentFilter != -1) return std::to_string(lists.departmentFilter);
  const int s = m_dept->currentIndex();
  if (s <= 0 || s - 1 >= static_cast<int>(lists.departments.size())) return {};
  return lists.departments[static_cast<size_t>(s - 1)].deptID;
}

void CUserPerMissionPropertyPage::OnAddUser() {
  const AdminLists lists = m_context.link.Lists();
  UserRecord u;
  u.userName = S(m_name->text());
  if (u.userName.empty()) return m_context.prompter.Inform(kNotice, "请填写用户名");
  for (const UserRecord& listed : lists.users)
    if (listed.userName == u.userName) return m_context.prompter.Inform(kNotice, "用户名重复");
  u.password = S(m_password->text());
  if (u.password.empty()) return m_context.prompter.Inform(kNotice, "请填写密码");
  if (admin::GbkBytes(u.password) > kMaxUserPasswordBytes)
    return m_context.prompter.Inform(kNotice, "密码不能超过22个字符");
  const std::string rights = S(m_rights->currentText());
  if (rights.empty()) return m_context.prompter.Inform(kNotice, "请选择权限");
  u.isChairMan = rights == "是" ? "1" : "0";
  u.userID = "-1";
  u.deptID = chosenDept(lists);
  u.phone = S(m_phone->text());
  m_context.link.SendText(admin::kAddUser, admin::UserDocument(u));
}

void CUserPerMissionPropertyPage::OnModifyUser() {
  UserRecord u;
  u.userName = S(m_name->text());
  u.password = S(m_password->text());
  if (admin::GbkBytes(u.password) > kMaxUserPasswordBytes)
    return m_context.prompter.Inform(kNotice, "密码不能超过22个字符");
  u.isChairMan = S(m_rights->currentText()) == "是" ? "1" : "0";
  // Before any choice "-1": the server changes no row.
  u.userID = std::to_string(m_selectedId);
  u.deptID = chosenDept(m_context.link.Lists());
  u.phone = S(m_phone->text());
  m_context.link.SendText(admin::kUpdateUser, admin::UserDocument(u));
}

void CUserPerMissionPropertyPage::OnDeleteUser() {
  if (m_selectedId < 0) return m_context.prompter.Inform(kNotice, "请选择用户名");
  if (m_selectedId == 1) return;  // the built-in administrator
  const std::string id = std::to_string(m_selectedId);
  if (!m_context.link.SendText(admin::kDeleteUser, id)) return;
  // The server does not answer a delete: the list asked for again shows
  // what it kept.
  m_context.link.UpdateLists([&](AdminLists& l) { admin::RemoveFirst(l.users, id, &UserRecord::userID); });
  m_context.link.SendBare(admin::kListUsers);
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
          if (!path.empty() && !ImportFile(path))
            m_context.prompter.Warn(kNotice, "无法打开选择的批量用户文件！");
        });
      });
}

bool CUserPerMissionPropertyPage::ImportFile(const std::string& path) {
  const auto entries = userimport::ReadFile(path);
  if (!entries) return false;
  const AdminLists lists = m_context.link.Lists();
  for (const userimport::Entry& e : *entries) {
    UserRecord u;
    u.userID = "-1";
    u.userName = e.name;
    u.password = e.password;
    // A manager imports into his own department, as his adds do.
    if (lists.departmentFilter != -1) u.deptID = std::to_string(lists.departmentFilter);
    m_context.link.SendText(admin::kAddUser, admin::UserDocument(u));
  }
  return true;
}
