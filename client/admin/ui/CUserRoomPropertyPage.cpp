#include "client/admin/ui/CUserRoomPropertyPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "client/admin/AdminRules.h"

using namespace adminpages;

namespace {

const char* const kNotice = "提示";

adminui::ReportList* UserList(const char* id, const adminui::ScreenDpi& dpi) {
  auto* list = new adminui::ReportList({{"用户名称", 170}}, dpi, true, true, false);
  list->setObjectName(id);
  return list;
}

void Redraw(adminui::ReportList* list, const std::vector<UserRecord>& users) {
  list->setRowCount(0);
  for (const UserRecord& u : users) list->AppendRow({Q(u.userName)});
}

}  // namespace

CUserRoomPropertyPage::CUserRoomPropertyPage(PageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName("288");
  setWindowTitle("会议室指定用户");
  m_dept = EditableCombo("1018");
  m_room = EditableCombo("1011");
  m_users = UserList("1102", context.dpi);
  m_roomUsers = UserList("1000", context.dpi);
  m_allUsers = new QCheckBox("全选");
  m_allUsers->setObjectName("1012");
  m_allRoomUsers = new QCheckBox("全选");
  m_allRoomUsers->setObjectName("1013");
  auto* add = Button("添加", "1008");
  auto* remove = Button("删除", "1009");

  auto* group = new QGroupBox("会议室指定用户");
  auto* grid = new QGridLayout(group);
  auto* note = new QLabel("注意：会议室指定用户后，该用户登录的时候直接进入指定的会议室，不用选择会议室");
  note->setWordWrap(true);
  grid->addWidget(note, 0, 0, 1, 3);
  grid->addWidget(new QLabel("请选择部门"), 1, 0);
  grid->addWidget(new QLabel("请选择会议室"), 1, 2);
  grid->addWidget(m_dept, 2, 0);
  grid->addWidget(m_room, 2, 2);
  grid->addWidget(new QLabel("用户列表"), 3, 0);
  grid->addWidget(new QLabel("会议室指定的用户"), 3, 2);
  grid->addWidget(m_users, 4, 0);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch();
  grid->addLayout(buttons, 4, 1);
  grid->addWidget(m_roomUsers, 4, 2);
  grid->addWidget(m_allUsers, 5, 0);
  grid->addWidget(m_allRoomUsers, 5, 2);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);

  connect(add, &QPushButton::clicked, this, [this] { OnAddRoomUsers(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnRemoveRoomUsers(); });
  connect(m_allUsers, &QCheckBox::clicked, this, [this] { OnSelectAllUsers(); });
  connect(m_allRoomUsers, &QCheckBox::clicked, this, [this] { OnSelectAllRoomUsers(); });
  connect(m_dept, &QComboBox::activated, this, [this] { OnDeptSelChange(); });
  connect(m_room, &QComboBox::activated, this, [this] { OnRoomSelChange(); });

  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
  m_timer->start(kRedrawMs);
  m_context.link.SendBare(admin::kListDepts);
  m_context.link.SendBare(admin::kListRooms, 1);
  requestUsersOfDept(0);
}

void CUserRoomPropertyPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Rooms added or changed on the room page meanwhile: asked for again.
  if (m_shown) m_context.link.SendBare(admin::kListRooms, 1);
  m_shown = true;
}

void CUserRoomPropertyPage::requestUsersOfDept(int32_t dept) {
  m_context.link.UpdateLists([](AdminLists& l) {
    l.roomUsers.clear();
    l.users.clear();
  });
  m_context.link.SendBare(admin::kListDeptUsers, 0, std::to_string(dept));
}

void CUserRoomPropertyPage::requestRoomUsers() {
  m_context.link.SendBare(admin::kListRoomUsers, 0, std::to_string(m_roomId));
}

void CUserRoomPropertyPage::OnTimer() {
  // Copies and clearing of the marks in one step: a reply that comes
  // meanwhile keeps its mark for the next tick.
  AdminLists lists;
  bool roomsRefill = false, usersRedraw = false, roomUsersRedraw = false;
  m_context.link.UpdateLists([&](AdminLists& l) {
    lists = l;
    roomsRefill = m_room->count() != static_cast<int>(l.validRooms.size()) || l.validRoomsChanged;
    if (roomsRefill) l.validRoomsChanged = false;
    usersRedraw = m_users->rowCount() != static_cast<int>(l.users.size()) || l.usersChanged;
    if (usersRedraw) l.usersChanged = false;
    roomUsersRedraw = m_roomUsers->rowCount() != static_cast<int>(l.roomUsers.size()) || l.roomUsersChanged;
    if (roomUsersRedraw) l.roomUsersChanged = false;
  });
  // The department page clears the departments' mark.
  if (m_dept->count() != static_cast<int>(lists.departments.size()) + 1 || lists.departmentsChanged) {
    m_dept->clear();
    m_dept->addItem("全部");
    for (const DeptRecord& d : lists.departments) m_dept->addItem(Q(d.deptName));
    if (lists.departmentFilter == -1) {
      m_dept->setCurrentIndex(0);
    } else {
      m_dept->setCurrentIndex(m_dept->count() > 1 ? 1 : 0);
      m_dept->setEnabled(false);
    }
  }
  if (roomsRefill) {
    m_room->clear();
    for (const RoomRecord& r : lists.validRooms) m_room->addItem(Q(r.roomName));
    m_room->setCurrentIndex(lists.validRooms.empty() ? -1 : 0);
    if (!lists.validRooms.empty()) {
      m_roomId = LeadingInteger(lists.validRooms.front().roomID);
      requestRoomUsers();
    }
  }
  if (usersRedraw) Redraw(m_users, lists.users);
  if (roomUsersRedraw) Redraw(m_roomUsers, lists.roomUsers);
}

void CUserRoomPropertyPage::OnDeptSelChange() {
  const int s = m_dept->currentIndex();
  const AdminLists lists = m_context.link.Lists();
  int32_t dept = 0;
  if (s > 0 && s - 1 < static_cast<int>(lists.departments.size()))
    dept = LeadingInteger(lists.departments[static_cast<size_t>(s - 1)].deptID);
  requestUsersOfDept(dept);
}

void CUserRoomPropertyPage::OnRoomSelChange() {
  const int s = m_room->currentIndex();
  if (s < 0) return;
  const AdminLists lists = m_context.link.Lists();
  if (s >= static_cast<int>(lists.validRooms.size())) return;
  m_roomId = LeadingInteger(lists.validRooms[static_cast<size_t>(s)].roomID);
  m_roomUsers->setRowCount(0);
  requestRoomUsers();
}

void CUserRoomPropertyPage::OnAddRoomUsers() {
  if (m_roomId == 0)
    return m_context.prompter.Inform(kNotice, "请先选择需要进入的会议室，才能使用户进入相应的会议室");
  const AdminLists lists = m_context.link.Lists();
  std::vector<UserRecord> added;
  for (int i = 0; i < m_users->rowCount() && i < static_cast<int>(lists.users.size()); ++i) {
    if (!m_users->selectionModel()->isRowSelected(i, {}) && !m_users->IsChecked(i)) continue;
    const UserRecord& u = lists.users[static_cast<size_t>(i)];
    const int32_t id = LeadingInteger(u.userID);
    bool listed = false;
    for (const UserRecord& r : lists.roomUsers) listed = listed || LeadingInteger(r.userID) == id;
    for (const UserRecord& r : added) listed = listed || LeadingInteger(r.userID) == id;
    if (listed) continue;
    m_context.link.SendNames(admin::kSetUserRoom, std::to_string(m_roomId), std::to_string(id));
    UserRecord entry;
    entry.userID = std::to_string(id);
    entry.userName = u.userName;
    added.push_back(entry);
    m_roomUsers->InsertRow(i, {Q(u.userName)});
  }
  if (added.empty()) return;
  m_context.link.UpdateLists(
      [&](AdminLists& l) { l.roomUsers.insert(l.roomUsers.end(), added.begin(), added.end()); });
}

void CUserRoomPropertyPage::OnRemoveRoomUsers() {
  std::vector<std::string> names;
  for (int i = 0; i < m_roomUsers->rowCount(); ++i)
    if (m_roomUsers->IsChecked(i)) names.push_back(S(m_roomUsers->Text(i, 0)));
  // Only ticked rows count; each takes out the first listed user of its name.
  std::vector<int32_t> ids;
  m_context.link.UpdateLists([&](AdminLists& l) {
    for (const std::string& name : names)
      for (auto it = l.roomUsers.begin(); it != l.roomUsers.end(); ++it)
        if (it->userName == name) {
          ids.push_back(LeadingInteger(it->userID));
          l.roomUsers.erase(it);
          break;
        }
    l.roomUsersChanged = false;
  });
  for (const int32_t id : ids) m_context.link.SendNames(admin::kSetUserRoom, "0", std::to_string(id));
  m_roomUsers->setRowCount(0);
}

void CUserRoomPropertyPage::OnSelectAllUsers() { m_users->SetAllChecked(m_allUsers->isChecked()); }

void CUserRoomPropertyPage::OnSelectAllRoomUsers() {
  m_roomUsers->SetAllChecked(m_allRoomUsers->isChecked());
}
