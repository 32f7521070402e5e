#include "client/admin/ui/CConfManager.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "client/admin/AdminRules.h"

using namespace adminpages;

namespace {

void addItems(QComboBox* box, const std::vector<std::string>& items) {
  for (const std::string& i : items) box->addItem(Q(i));
}

CDatePickerCombo* dateField(const char* id) {
  auto* field = new CDatePickerCombo;
  field->setObjectName(id);
  // Closing the calendar without a pick means no date.
  field->SetNoDateOnDismiss(true);
  return field;
}

}  // namespace

CConfManager::CConfManager(PageContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
  setObjectName("255");
  setWindowTitle("会议室管理");
  m_list = new adminui::ReportList({{"会议室ID", 80},
                                    {"会议室名称", 100},
                                    {"是否有密码", 80},
                                    {"会议室密码", 80},
                                    {"网络类型", 60},
                                    {"视频限制带宽", 100},
                                    {"文件限制带宽", 100},
                                    {"开始时间", 150},
                                    {"结束时间", 150},
                                    {"最大人数", 100},
                                    {"可见性", 100},
                                    {"所属部门", 100},
                                    {"管理者", 100}},
                                   context.dpi);
  m_list->setObjectName("1102");
  m_name = Edit("1001");
  m_needPassword = EditableCombo("1021");
  addItems(m_needPassword, admin::NeedNames());
  m_needPassword->setCurrentIndex(-1);
  m_password = Edit("1108", true);
  m_type = EditableCombo("1022");
  addItems(m_type, admin::TypeNames());
  m_type->setCurrentIndex(-1);
  m_videoLimit = EditableCombo("1157");
  addItems(m_videoLimit, admin::VideoLimits());
  m_videoLimit->setCurrentIndex(-1);
  m_fileLimit = EditableCombo("1158");
  addItems(m_fileLimit, admin::FileLimits());
  m_fileLimit->setCurrentIndex(-1);
  m_begin = dateField("1016");
  m_end = dateField("1017");
  m_attendance = Edit("1006");
  m_attendance->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_attendance));
  m_dept = new QComboBox;
  m_dept->setObjectName("1023");
  m_visibility = new QComboBox;
  m_visibility->setObjectName("1020");
  m_visibility->addItems({"全部人可见", "只有本部门可见"});
  m_visibility->setCurrentIndex(0);
  m_manager = Edit("1251");
  auto* add = Button("添加", "1026");
  auto* modify = Button("修改", "1078");
  auto* remove = Button("删除", "1110");

  auto* group = new QGroupBox("会议室管理");
  auto* grid = new QGridLayout(group);
  grid->addWidget(m_list, 0, 0, 1, 8);
  auto label = [&](const char* text, int row, int column, QWidget* field) {
    grid->addWidget(new QLabel(text), row, column);
    grid->addWidget(field, row, column + 1);
  };
  label("会议室名", 1, 0, m_name);
  label("需要密码", 1, 2, m_needPassword);
  label("密码", 1, 4, m_password);
  label("网络类型", 1, 6, m_type);
  label("视频带宽", 2, 0, m_videoLimit);
  label("文件带宽", 2, 2, m_fileLimit);
  label("开始时间", 2, 4, m_begin);
  label("结束时间", 2, 6, m_end);
  label("最大人数", 3, 0, m_attendance);
  label("所属部门", 3, 2, m_dept);
  label("可见性", 3, 4, m_visibility);
  label("管 理 员", 3, 6, m_manager);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(add);
  buttons->addWidget(modify);
  buttons->addWidget(remove);
  grid->addLayout(buttons, 4, 0, 1, 8);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);

  connect(m_list, &QTableWidget::cellClicked, this, [this] { OnListClick(); });
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(modify, &QPushButton::clicked, this, [this] { OnModify(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
  m_timer->start(kRedrawMs);
  m_context.link.SendBare(admin::kListRooms, 0);
  m_context.link.SendBare(admin::kListDepts);
}

void CConfManager::OnTimer() {
  // The copy and the clearing of the mark are one step: a reply that comes
  // meanwhile keeps its mark for the next tick.
  AdminLists lists;
  bool redraw = false;
  m_context.link.UpdateLists([&](AdminLists& l) {
    lists = l;
    redraw = static_cast<int>(l.rooms.size()) != m_rowsShown || l.roomsChanged;
    if (redraw) l.roomsChanged = false;
  });
  if (redraw) {
    m_list->setRowCount(0);
    for (const RoomRecord& r : lists.rooms) {
      QStringList texts;
      for (const std::string& t : admin::RoomRow(r, lists.departments)) texts << Q(t);
      m_list->AppendRow(texts);
    }
    m_rowsShown = static_cast<int>(lists.rooms.size());
  }
  // The departments' changed mark is the department page's to clear.
  RefreshDepartmentBox(*m_dept, lists);
}

void CConfManager::OnListClick() {
  const int row = m_list->FirstSelectedRow();
  if (row < 0) return;
  const AdminLists lists = m_context.link.Lists();
  if (row >= static_cast<int>(lists.rooms.size())) return;
  const RoomRecord& r = lists.rooms[static_cast<size_t>(row)];
  m_selectedId = LeadingInteger(r.roomID);
  m_name->setText(Q(r.roomName));
  if (const auto need = admin::NeedName(r.isPW)) m_needPassword->setEditText(Q(*need));
  m_password->setText(Q(r.roomPW));
  if (const auto type = admin::TypeName(r.type)) m_type->setEditText(Q(*type));
  m_videoLimit->setEditText(Q(r.limitVideo));
  m_fileLimit->setEditText(Q(r.limitFile));
  m_begin->setEditText(Q(admin::DateShown(r.beginTime)));
  m_end->setEditText(Q(admin::DateShown(r.endTime)));
  m_attendance->setText(Q(r.attendNum));
  m_manager->setText(Q(r.postUserName));
  m_visibility->setCurrentIndex(LeadingInteger(r.roomDeptShow) != 0 ? 1 : 0);
  int deptEntry = 0;
  for (size_t i = 0; i < lists.departments.size(); ++i)
    if (LeadingInteger(lists.departments[i].deptID) == LeadingInteger(r.roomDeptID)) {
      deptEntry = static_cast<int>(i) + 1;
      break;
    }
  if (deptEntry < m_dept->count()) m_dept->setCurrentIndex(deptEntry);
}

bool CConfManager::CheckRoomDates(const std::string& begin, const std::string& end) {
  return admin::CheckRoomDates(begin, end);
}

std::optional<RoomRecord> CConfManager::fields(bool adding) {
  ui::Prompter& boxes = m_context.prompter;
  const AdminLists lists = m_context.link.Lists();
  RoomRecord r;
  r.roomName = S(m_name->text());
  if (adding)
    for (const RoomRecord& known : lists.rooms)
      if (known.roomName == r.roomName) {
        boxes.Inform("提示", "会议名重复");
        return std::nullopt;
      }
  const std::string need = S(m_needPassword->currentText());
  if (adding && need.empty()) {
    boxes.Inform("提示", "请填写是否需要密码");
    return std::nullopt;
  }
  r.isPW = admin::NeedCode(need);
  r.roomPW = S(m_password->text());
  if (admin::GbkBytes(r.roomPW) > admin::kMaxRoomPasswordBytes) {
    boxes.Inform("提示", "密码不能超过22个字符");
    return std::nullopt;
  }
  const std::string type = S(m_type->currentText());
  if (adding && type.empty()) {
    boxes.Inform("提示", "请填写会议类型");
    return std::nullopt;
  }
  r.type = admin::TypeCode(type);
  r.limitVideo = S(m_videoLimit->currentText());
  if (adding && r.limitVideo.empty()) {
    boxes.Inform("提示", "请填写视频限制大小");
    return std::nullopt;
  }
  r.limitFile = S(m_fileLimit->currentText());
  if (adding && r.limitFile.empty()) {
    boxes.Inform("提示", "请填写文件限制大小");
    return std::nullopt;
  }
  r.beginTime = admin::DateValue(S(m_begin->currentText().trimmed()));
  r.endTime = admin::DateValue(S(m_end->currentText().trimmed()));
  if (!CheckRoomDates(r.beginTime, r.endTime)) {
    boxes.Warn("警告", "会议室开始时间应该少于结束时间");
    return std::nullopt;
  }
  r.attendNum = S(m_attendance->text());
  const int entry = m_dept->currentIndex();
  if (lists.departmentFilter != -1)
    r.roomDeptID = std::to_string(lists.departmentFilter);  // a manager's rooms are his department's
  else if (entry <= 0 || entry > static_cast<int>(lists.departments.size()))
    r.roomDeptID = "0";
  else
    r.roomDeptID = std::to_string(LeadingInteger(lists.departments[static_cast<size_t>(entry - 1)].deptID));
  r.roomDeptShow = std::to_string(m_visibility->currentIndex());
  r.postUserName = S(m_manager->text());
  r.count = "100";
  return r;
}

void CConfManager::OnAdd() {
  auto r = fields(true);
  if (!r) return;
  r->roomID = "-1";
  m_context.link.SendText(admin::kAddRoom, admin::RoomDocument(*r));
}

void CConfManager::OnModify() {
  auto r = fields(false);
  if (!r) return;
  r->roomID = std::to_string(m_selectedId);
  m_context.link.SendText(admin::kUpdateRoom, admin::RoomDocument(*r));
}

void CConfManager::OnDelete() {
  if (m_selectedId < 0) return m_context.prompter.Inform("提示", "请选择会议室");
  const std::string id = std::to_string(m_selectedId);
  if (!m_context.link.SendText(admin::kDeleteRoom, id)) return;
  // Shown gone at once; the list asked for again brings back a room the
  // server kept.
  m_context.link.UpdateLists([&](AdminLists& l) { admin::RemoveFirst(l.rooms, id, &RoomRecord::roomID); });
  m_context.link.SendBare(admin::kListRooms, 0);
}
