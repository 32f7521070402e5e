#include "diz/management/pages/CConferenceRoomSettingPropertyPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "common/xmldocs/CXmlMessageDoc.h"
#include "diz/rooms/RoomDates.h"

using pages::Q;
using pages::S;

namespace {

const char* const kNeedTexts[] = {"否", "是", "否但需审批", "是且需审批"};
const char* const kNetworkTexts[] = {"局域网", "50M以上光纤", "10M以上光纤", "2M以下光纤", "512K以下ADSL"};

QString needText(const std::string& need) {
  const int n = LeadingInteger(need);
  return need.size() == 1 && n >= 0 && n <= 3 ? kNeedTexts[n] : "";
}

std::string needValue(const QString& text) {
  for (int i = 0; i < 4; ++i)
    if (text == kNeedTexts[i]) return std::to_string(i);
  return S(text);
}

QString networkText(int type) { return kNetworkTexts[type >= 1 && type <= 4 ? type : 0]; }

QString dateColumn(const std::string& text) { return text.empty() ? "无限制" : Q(text); }

QComboBox* editableCombo(const char* id) {
  auto* box = new QComboBox;
  box->setObjectName(id);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

}  // namespace

CConferenceRoomSettingPropertyPage::CConferenceRoomSettingPropertyPage(pages::PageContext& context,
                                                                       QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName("210");
  setWindowTitle("会议室管理");
  m_list = new pages::ReportList({{"会议室ID", 80},
                                  {"会议室名称", 100},
                                  {"是否有密码", 80},
                                  {"会议室密码", 80},
                                  {"网络类型", 120},
                                  {"视频限制带宽", 100},
                                  {"文件限制带宽", 100},
                                  {"开始时间", 150},
                                  {"结束时间", 150},
                                  {"最大人数", 100},
                                  {"可见性", 100},
                                  {"所属部门", 100},
                                  {"管理者", 100}},
                                 context.Dpi());
  m_list->setObjectName("1102");
  m_name = pages::Edit("1001");
  m_needPassword = editableCombo("1021");
  m_password = pages::Edit("1108", true);
  m_network = editableCombo("1022");
  m_videoLimit = editableCombo("1157");
  m_fileLimit = editableCombo("1158");
  m_begin = new CDatePickerCombo;
  m_begin->setObjectName("1023");
  m_end = new CDatePickerCombo;
  m_end->setObjectName("1024");
  m_attendance = pages::Edit("1018");
  m_visibility = editableCombo("1019");
  m_dept = editableCombo("1020");
  m_manager = pages::Edit("1025");
  auto* add = pages::Button("添加", "1026");
  auto* modify = pages::Button("修改", "1078");
  auto* remove = pages::Button("删除", "1110");

  auto* group = new QGroupBox("会议室管理");
  auto* grid = new QGridLayout(group);
  grid->addWidget(m_list, 0, 0, 1, 8);
  const std::pair<const char*, QWidget*> fields[] = {
      {"会议室名", m_name},     {"需要密码", m_needPassword}, {"密码", m_password},
      {"网络类型", m_network},  {"视频带宽", m_videoLimit},   {"文件带宽", m_fileLimit},
      {"开始时间", m_begin},    {"结束时间", m_end},          {"最大人数", m_attendance},
      {"可见性", m_visibility}, {"所属部门", m_dept},         {"管 理 员", m_manager}};
  int i = 0;
  for (const auto& [label, widget] : fields) {
    grid->addWidget(new QLabel(QString::fromUtf8(label)), 1 + i / 4, (i % 4) * 2);
    grid->addWidget(widget, 1 + i / 4, (i % 4) * 2 + 1);
    ++i;
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {add, modify, remove}) buttons->addWidget(b);
  grid->addLayout(buttons, 4, 0, 1, 8);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);

  connect(m_list, &QTableWidget::cellClicked, this, [this] { OnListClick(); });
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(modify, &QPushButton::clicked, this, [this] { OnModify(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });

  LoadDepartments();
  LoadRooms();
  for (const char* t : kNeedTexts) m_needPassword->addItem(t);
  m_needPassword->setCurrentIndex(0);
  for (const char* t : kNetworkTexts) m_network->addItem(t);
  m_network->setCurrentIndex(-1);
  for (int k = 40; k <= 90; k += 10) m_videoLimit->addItem(QString::number(k));
  for (int k = 100; k <= 800; k += 100) m_videoLimit->addItem(QString::number(k));
  for (int k = 40; k <= 90; k += 10) m_fileLimit->addItem(QString::number(k));
  for (int k = 100; k <= 1000; k += 100) m_fileLimit->addItem(QString::number(k));
  m_videoLimit->setCurrentIndex(-1);
  m_fileLimit->setCurrentIndex(-1);
  m_visibility->clear();
  m_visibility->addItem("全部人可见");
  m_visibility->addItem("只有本部门可见");
  m_visibility->setCurrentIndex(0);
}

void CConferenceRoomSettingPropertyPage::LoadDepartments() {
  const auto depts = m_context.admin.Depts(AdminScope::Super());
  if (!depts) return;
  m_depts = *depts;
  m_dept->clear();
  m_dept->addItem("无");
  for (const DeptRecord& d : m_depts) m_dept->addItem(Q(d.deptName));
  m_dept->setCurrentIndex(0);
}

QStringList CConferenceRoomSettingPropertyPage::rowTexts(const RoomRecord& r) const {
  QString dept = "无";
  for (const DeptRecord& d : m_depts)
    if (LeadingInteger(d.deptID) == LeadingInteger(r.roomDeptID)) {
      dept = Q(d.deptName);
      break;
    }
  const int attendance = LeadingInteger(r.attendNum);
  return {Q(r.roomID),
          Q(r.roomName),
          needText(r.isPW),
          "*",
          networkText(LeadingInteger(r.type)),
          QString::number(LeadingInteger(r.limitVideo)),
          QString::number(LeadingInteger(r.limitFile)),
          dateColumn(r.beginTime),
          dateColumn(r.endTime),
          attendance == 0 ? QString("无限制") : QString::number(attendance),
          LeadingInteger(r.roomDeptShow) != 0 ? "只有本部门可见" : "全部人可见",
          dept,
          Q(r.postUserName)};
}

void CConferenceRoomSettingPropertyPage::LoadRooms() {
  const auto rooms = m_context.admin.Rooms(AdminScope::Super(), false, 0);
  if (!rooms) return;
  m_rooms = *rooms;
  m_list->setRowCount(0);
  for (const RoomRecord& r : m_rooms) m_list->AppendRow(rowTexts(r));
}

void CConferenceRoomSettingPropertyPage::OnListClick() {
  const int row = m_list->FirstSelectedRow();
  if (row < 0 || row >= static_cast<int>(m_rooms.size())) return;
  const RoomRecord& r = m_rooms[row];
  m_selectedId = LeadingInteger(r.roomID);
  m_name->setText(Q(r.roomName));
  if (!needText(r.isPW).isEmpty()) m_needPassword->setCurrentText(needText(r.isPW));
  // The stored password is never shown: left empty, a change keeps it.
  m_password->clear();
  const int type = LeadingInteger(r.type);
  if (type >= 0 && type <= 4) m_network->setCurrentIndex(type);
  m_videoLimit->setCurrentText(QString::number(LeadingInteger(r.limitVideo)));
  m_fileLimit->setCurrentText(QString::number(LeadingInteger(r.limitFile)));
  m_begin->SetDateText(r.beginTime);
  m_end->SetDateText(r.endTime);
  m_attendance->setText(QString::number(LeadingInteger(r.attendNum)));
  m_manager->setText(Q(r.postUserName));
  m_visibility->setCurrentIndex(LeadingInteger(r.roomDeptShow) != 0 ? 1 : 0);
  int dept = 0;
  for (size_t i = 0; i < m_depts.size(); ++i)
    if (LeadingInteger(m_depts[i].deptID) == LeadingInteger(r.roomDeptID)) dept = static_cast<int>(i) + 1;
  m_dept->setCurrentIndex(dept);
}

bool CConferenceRoomSettingPropertyPage::readFields(RoomRecord& r, bool adding) {
  ui::Prompter& boxes = m_context.prompter;
  r.roomName = S(m_name->text());
  if (adding) {
    if (r.roomName.empty()) return boxes.Warn("警告", "会议室名称不能为空"), false;
    const auto taken = m_context.admin.RoomNameTaken(r.roomName);
    if (!taken || *taken) return boxes.Warn("警告", "会议室名称重复"), false;
  } else if (r.roomName.empty()) {
    return boxes.Warn("警告", "会议室名称不能为空"), false;
  }
  r.isPW = needValue(m_needPassword->currentText());
  r.roomPW = S(m_password->text());
  if (pages::GbkBytes(r.roomPW) > pages::kMaxPasswordBytes)
    return boxes.Warn("警告", "密码超过22个字符"), false;
  const QString network = m_network->currentText();
  if (adding && network.isEmpty()) return boxes.Inform("提示", "请填写会议类型"), false;
  int type = 0;
  for (int i = 0; i < 5; ++i)
    if (network == kNetworkTexts[i]) type = i;
  r.type = std::to_string(type);
  const std::string video = S(m_videoLimit->currentText()), file = S(m_fileLimit->currentText());
  if (adding && video.empty()) return boxes.Inform("提示", "请填写视频限制大小"), false;
  if (adding && file.empty()) return boxes.Inform("提示", "请填写文件限制大小"), false;
  r.limitVideo = std::to_string(LeadingInteger(video));
  r.limitFile = std::to_string(LeadingInteger(file));
  r.beginTime = m_begin->DateText();
  r.endTime = m_end->DateText();
  // A date the field cannot read is refused like a window that ends too soon.
  const bool datesRead = (r.beginTime.empty() || roomdates::ParseDay(r.beginTime)) &&
                         (r.endTime.empty() || roomdates::ParseDay(r.endTime));
  if (!datesRead || !roomdates::CheckRoomDates(r.beginTime, r.endTime))
    return boxes.Warn("警告", "会议室开始时间应该少于结束时间"), false;
  r.attendNum = std::to_string(LeadingInteger(S(m_attendance->text())));
  const int d = m_dept->currentIndex();
  r.roomDeptID = d <= 0 || d - 1 >= static_cast<int>(m_depts.size()) ? "0" : m_depts[d - 1].deptID;
  r.roomDeptShow = std::to_string(m_visibility->currentIndex() > 0 ? 1 : 0);
  r.postUserName = S(m_manager->text());
  return true;
}

void CConferenceRoomSettingPropertyPage::OnAdd() {
  RoomRecord r;
  if (!readFields(r, true)) return;
  const auto made = m_context.admin.AddRoom(r, AdminScope::Super());
  if (!made) return;
  m_rooms.push_back(*made);
  m_list->AppendRow(rowTexts(*made));
}

void CConferenceRoomSettingPropertyPage::OnModify() {
  if (m_selectedId == -1) return;
  RoomRecord r;
  if (!readFields(r, false)) return;
  r.roomID = std::to_string(m_selectedId);
  const auto changed = m_context.admin.UpdateRoom(r, AdminScope::Super());
  if (!changed) return m_context.prompter.Warn("警告", "会议名称重复");
  if (const int i = pages::IndexOf(m_rooms, m_selectedId, &RoomRecord::roomID); i >= 0) {
    m_rooms[i] = *changed;
    m_list->SetRow(i, rowTexts(*changed));
  }
  m_password->clear();
  m_selectedId = -1;
}

void CConferenceRoomSettingPropertyPage::OnDelete() {
  if (m_selectedId == -1) return;
  if (m_list->FirstSelectedRow() < 0) return m_context.prompter.Inform("提示", "请选择一项在删除!");
  if (!m_context.admin.DeleteRoom(std::to_string(m_selectedId), AdminScope::Super())) return;
  if (const int i = pages::IndexOf(m_rooms, m_selectedId, &RoomRecord::roomID); i >= 0) {
    m_rooms.erase(m_rooms.begin() + i);
    m_list->RemoveRowSelectingAbove(i);
  }
  m_selectedId = -1;
}
