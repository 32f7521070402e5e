#include "diz/management/pages/CUserRoomPropertyPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "common/xmldocs/CXmlMessageDoc.h"
#include "diz/rooms/RoomDates.h"

using pages::Q;
using pages::S;

CUserRoomPropertyPage::CUserRoomPropertyPage(pages::PageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName("138");
  setWindowTitle("会议室指定用户");
  m_dept = new QComboBox;
  m_dept->setObjectName("1012");
  m_room = new QComboBox;
  m_room->setObjectName("1013");
  m_users = new pages::ReportList({{"用户名称", 170}}, context.Dpi(), true, true, false);
  m_users->setObjectName("1102");
  m_roomUsers = new pages::ReportList({{"用户名称", 170}}, context.Dpi(), true, true, false);
  m_roomUsers->setObjectName("1000");
  m_allUsers = new QCheckBox("全选");
  m_allUsers->setObjectName("1014");
  m_allRoomUsers = new QCheckBox("全选");
  m_allRoomUsers->setObjectName("1015");
  auto* add = pages::Button("添加", "1016");
  auto* remove = pages::Button("删除", "1017");

  auto* group = new QGroupBox("会议室指定用户");
  auto* grid = new QGridLayout(group);
  auto* note = new QLabel("注意：会议室指定用户后，该用户登录的时候直接进入指定的会议室，不用选择会议室");
  note->setWordWrap(true);
  grid->addWidget(note, 0, 0, 1, 3);
  auto* choices = new QHBoxLayout;
  choices->addWidget(new QLabel("选择部门"));
  choices->addWidget(m_dept, 1);
  choices->addWidget(new QLabel("请选择会议室"));
  choices->addWidget(m_room, 1);
  grid->addLayout(choices, 1, 0, 1, 3);
  grid->addWidget(new QLabel("用户列表"), 2, 0);
  grid->addWidget(new QLabel("会议室指定用户"), 2, 2);
  grid->addWidget(m_users, 3, 0);
  auto* middle = new QVBoxLayout;
  middle->addStretch();
  middle->addWidget(add);
  middle->addWidget(remove);
  middle->addStretch();
  grid->addLayout(middle, 3, 1);
  grid->addWidget(m_roomUsers, 3, 2);
  grid->addWidget(m_allUsers, 4, 0);
  grid->addWidget(m_allRoomUsers, 4, 2);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);

  // The set-up.
  LoadValidRooms();
  LoadUsersOfDept(0);
  if (!m_roomRows.empty()) {
    m_roomId = m_roomRows.front().id;
    LoadRoomUsers(m_roomId);
  }
  LoadDepartments();

  connect(add, &QPushButton::clicked, this, [this] { OnAddRoomUsers(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnRemoveRoomUsers(); });
  connect(m_room, qOverload<int>(&QComboBox::activated), this, [this] { OnRoomSelChange(); });
  connect(m_dept, qOverload<int>(&QComboBox::activated), this, [this] { OnDeptSelChange(); });
  connect(m_allUsers, &QCheckBox::toggled, this, [this](bool on) { m_users->SetAllChecked(on); });
  connect(m_allRoomUsers, &QCheckBox::toggled, this, [this](bool on) { m_roomUsers->SetAllChecked(on); });
}

void CUserRoomPropertyPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Refresh();
}

void CUserRoomPropertyPage::Refresh() {
  const int32_t room = m_roomId;
  const int32_t dept = m_deptId;
  LoadValidRooms();
  int roomIndex = m_roomRows.empty() ? -1 : 0;
  for (size_t i = 0; i < m_roomRows.size(); ++i)
    if (m_roomRows[i].id == room) roomIndex = static_cast<int>(i);
  m_room->setCurrentIndex(roomIndex);
  m_roomId = roomIndex < 0 ? 0 : m_roomRows[static_cast<size_t>(roomIndex)].id;
  LoadDepartments();
  m_deptId = 0;
  for (size_t i = 0; i < m_depts.size(); ++i) {
    if (LeadingInteger(m_depts[i].deptID) != dept) continue;
    m_dept->setCurrentIndex(static_cast<int>(i) + 1);
    m_deptId = dept;
  }
  LoadUsersOfDept(m_deptId);
  m_roomUserRows.clear();
  m_roomUsers->setRowCount(0);
  if (m_roomId != 0) LoadRoomUsers(m_roomId);
}

void CUserRoomPropertyPage::LoadValidRooms() {
  const int64_t today = m_context.today ? m_context.today() : roomdates::LocalToday();
  const auto rooms = m_context.admin.Rooms(AdminScope::Super(), true, today);
  if (!rooms) return;
  m_roomRows.clear();
  m_room->clear();
  for (const RoomRecord& r : *rooms) {
    m_roomRows.push_back({LeadingInteger(r.roomID), r.roomName});
    m_room->addItem(Q(r.roomName));
  }
  if (m_room->count() > 0) m_room->setCurrentIndex(0);
}

void CUserRoomPropertyPage::LoadUsersOfDept(int32_t dept) {
  const auto users = m_context.admin.UsersOfDept(dept, AdminScope::Super());
  if (!users) return;
  m_userRows.clear();
  m_users->setRowCount(0);
  for (const UserRecord& u : *users) {
    m_userRows.push_back({LeadingInteger(u.userID), u.userName});
    m_users->AppendRow({Q(u.userName)});
  }
}

void CUserRoomPropertyPage::LoadRoomUsers(int32_t room) {
  const auto users = m_context.admin.UsersOfRoom(room, AdminScope::Super());
  if (!users) return;
  for (const UserRecord& u : *users) m_roomUserRows.push_back({LeadingInteger(u.userID), u.userName});
  showRoomUsers();
}

void CUserRoomPropertyPage::showRoomUsers() {
  m_roomUsers->setRowCount(0);
  for (const Row& r : m_roomUserRows) m_roomUsers->AppendRow({Q(r.name)});
}

void CUserRoomPropertyPage::LoadDepartments() {
  const auto depts = m_context.admin.Depts(AdminScope::Super());
  if (!depts) return;
  m_depts = *depts;
  m_dept->clear();
  m_dept->addItem("全部");
  for (const DeptRecord& d : m_depts) m_dept->addItem(Q(d.deptName));
  m_dept->setCurrentIndex(0);
}

void CUserRoomPropertyPage::OnDeptSelChange() {
  const int s = m_dept->currentIndex();
  m_deptId = s > 0 && s - 1 < static_cast<int>(m_depts.size()) ? LeadingInteger(m_depts[s - 1].deptID) : 0;
  LoadUsersOfDept(m_deptId);
}

void CUserRoomPropertyPage::OnRoomSelChange() {
  const int s = m_room->currentIndex();
  if (s < 0 || s >= static_cast<int>(m_roomRows.size())) return;
  m_roomId = m_roomRows[s].id;
  m_roomUserRows.clear();
  m_roomUsers->setRowCount(0);
  LoadRoomUsers(m_roomId);
}

void CUserRoomPropertyPage::OnAddRoomUsers() {
  if (m_roomId == 0)
    return m_context.prompter.Inform("提示", "请先选择需要进入的会议室，才能使用户进入相应的会议室");
  QSet<int> selected;
  for (const QModelIndex& index : m_users->selectionModel()->selectedIndexes()) selected.insert(index.row());
  bool changed = false;
  for (int i = 0; i < m_users->rowCount() && i < static_cast<int>(m_userRows.size()); ++i) {
    if (!selected.contains(i) && !m_users->IsChecked(i)) continue;
    const Row& u = m_userRows[i];
    bool bound = false;
    for (const Row& r : m_roomUserRows) bound = bound || r.id == u.id;
    if (bound) continue;
    // A user is bound to one room at a time: this moves him.
    if (!m_context.admin.SetUserRoom(u.id, m_roomId, AdminScope::Super())) continue;
    m_roomUserRows.push_back(u);
    changed = true;
  }
  if (changed) showRoomUsers();
}

void CUserRoomPropertyPage::OnRemoveRoomUsers() {
  for (int i = 0; i < m_roomUsers->rowCount(); ++i) {
    if (!m_roomUsers->IsChecked(i)) continue;
    const std::string name = S(m_roomUsers->Text(i, 0));
    for (auto it = m_roomUserRows.begin(); it != m_roomUserRows.end(); ++it) {
      if (it->name != name) continue;
      if (m_context.admin.SetUserRoom(it->id, 0, AdminScope::Super())) m_roomUserRows.erase(it);
      break;
    }
  }
  showRoomUsers();
}
