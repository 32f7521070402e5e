#include "client/admin/ui/ConfContentDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/admin/AdminRules.h"
#include "client/admin/ui/AdminPageKit.h"

using namespace adminpages;

namespace {

const char* const kNotice = "提示";
constexpr size_t kMaxRoomPasswordBytes = 22;

CDatePickerCombo* dateField(const char* id) {
  auto* field = new CDatePickerCombo;
  field->setObjectName(id);
  // Closing the calendar without a pick means no date.
  field->SetNoDateOnDismiss(true);
  return field;
}

void addItems(QComboBox* box, const std::vector<std::string>& items) {
  for (const std::string& item : items) box->addItem(Q(item));
}

}  // namespace

ConfContentDlg::ConfContentDlg(AdminLink& link, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_link(link), m_prompter(prompter) {
  setObjectName("277");
  setWindowTitle("会议室设置");
  m_name = Edit("1001");
  m_name->setEnabled(false);
  m_needPassword = EditableCombo("1021");
  addItems(m_needPassword, admin::NeedNames());
  m_password = Edit("1108", true);
  m_type = EditableCombo("1022");
  addItems(m_type, admin::TypeNames());
  m_videoLimit = EditableCombo("1157");
  addItems(m_videoLimit, admin::VideoLimits());
  m_fileLimit = EditableCombo("1158");
  addItems(m_fileLimit, admin::FileLimits());
  m_begin = dateField("1016");
  m_end = dateField("1017");
  m_attendNum = Edit("1006");
  m_attendNum->setValidator(new QIntValidator(0, 999999, m_attendNum));
  m_show = new QComboBox;
  m_show->setObjectName("1020");
  m_show->addItem("全部人可见");
  m_show->addItem("只有本部门可见");
  m_show->setCurrentIndex(0);
  m_dept = new QComboBox;
  m_dept->setObjectName("1023");
  m_content = new QPlainTextEdit;
  m_content->setObjectName("1211");
  // Tab leaves the text for the next control, as in the other dialogs.
  m_content->setTabChangesFocus(true);
  auto* modify = new QPushButton("修改");
  modify->setObjectName("1");
  modify->setDefault(true);
  auto* cancel = new QPushButton("取消");
  cancel->setObjectName("2");
  cancel->setAutoDefault(false);

  auto* grid = new QGridLayout;
  auto label = [&](const char* text, int row, int column, QWidget* w, const char* unit = nullptr) {
    grid->addWidget(new QLabel(QString::fromUtf8(text)), row, column);
    if (!unit) return grid->addWidget(w, row, column + 1);
    auto* box = new QHBoxLayout;
    box->addWidget(w, 1);
    box->addWidget(new QLabel(QString::fromUtf8(unit)));
    grid->addLayout(box, row, column + 1);
  };
  label("会议室名", 0, 0, m_name);
  label("需要密码", 0, 2, m_needPassword);
  label("密码", 1, 0, m_password);
  label("网络类型", 1, 2, m_type);
  label("视频带宽", 2, 0, m_videoLimit, "Kb/s");
  label("文件带宽", 2, 2, m_fileLimit, "Kb/s");
  label("开始时间", 3, 0, m_begin);
  label("结束时间", 3, 2, m_end);
  label("最大人数", 4, 0, m_attendNum, "（0表示不限制）");
  label("可见性", 4, 2, m_show);
  label("所属部门", 5, 0, m_dept);
  auto* group = new QGroupBox("会议内容");
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(m_content);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(modify);
  buttons->addWidget(cancel);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addWidget(group, 1);
  outer->addLayout(buttons);

  connect(modify, &QPushButton::clicked, this, [this] { OnModify(); });
  // "取消" and the close box only hide the kept dialog.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool ConfContentDlg::RequestRoomContent() {
  // The departments first: their answer comes before the room's on the
  // same connection.
  m_link.SendBare(admin::kListDepts);
  CConfContentDoc doc;
  doc.AddContentNode(m_link.RoomName(), "");
  doc.LeaveElement();
  return m_link.SendContentText(ControlType::RoomContent, doc.text());
}

void ConfContentDlg::ShowRoomSettings(const ConfContentFields& f) {
  m_name->setText(Q(f.roomName));
  if (const auto need = admin::NeedName(f.isPW)) m_needPassword->setEditText(Q(*need));
  m_password->setText(Q(f.roomPW));
  if (const auto type = admin::TypeName(f.type)) m_type->setEditText(Q(*type));
  m_videoLimit->setEditText(Q(f.limitVideo));
  m_fileLimit->setEditText(Q(f.limitFile));
  m_begin->setEditText(Q(admin::DateShown(f.beginTime)));
  m_end->setEditText(Q(admin::DateShown(f.endTime)));
  m_attendNum->setText(Q(f.attendNum));
  m_show->setCurrentIndex(f.roomDeptShow == "0" ? 0 : 1);
  const AdminLists lists = m_link.Lists();
  m_dept->clear();
  m_dept->addItem("无");
  int entry = 0;
  for (size_t i = 0; i < lists.departments.size(); ++i) {
    m_dept->addItem(Q(lists.departments[i].deptName));
    if (entry == 0 && LeadingInteger(lists.departments[i].deptID) == LeadingInteger(f.roomDeptID))
      entry = static_cast<int>(i) + 1;
  }
  m_dept->setCurrentIndex(entry);
  m_content->setPlainText(Q(f.content));
}

bool ConfContentDlg::IsDateWindowValid(const std::string& begin, const std::string& end) {
  return admin::CheckRoomDates(begin, end);
}

void ConfContentDlg::OnModify() {
  if (!m_link.IsChairman()) return m_prompter.Inform(kNotice, "只有主席才有权限修改会议室设置");
  m_prompter.Ask(kNotice, "是否需要修改会议室设置?", [this](bool yes) {
    if (!yes) return;
    ConfContentFields f;
    f.content = S(m_content->toPlainText());
    f.isPW = admin::NeedCode(S(m_needPassword->currentText()));
    f.roomPW = S(m_password->text());
    if (admin::GbkBytes(f.roomPW) > kMaxRoomPasswordBytes)
      return m_prompter.Inform(kNotice, "密码不能超过22个字符");
    f.type = admin::TypeCode(S(m_type->currentText()));
    f.limitVideo = S(m_videoLimit->currentText());
    f.limitFile = S(m_fileLimit->currentText());
    f.beginTime = admin::DateValue(S(m_begin->currentText().trimmed()));
    f.endTime = admin::DateValue(S(m_end->currentText().trimmed()));
    if (!IsDateWindowValid(f.beginTime, f.endTime))
      return m_prompter.Warn("警告", "会议室开始时间应该少于结束时间");
    f.attendNum = S(m_attendNum->text());
    const AdminLists lists = m_link.Lists();
    const int k = m_dept->currentIndex();
    f.roomDeptID = k >= 1 && k <= static_cast<int>(lists.departments.size())
                       ? std::to_string(LeadingInteger(lists.departments[static_cast<size_t>(k - 1)].deptID))
                       : "0";
    f.roomDeptShow = std::to_string(m_show->currentIndex() < 0 ? 0 : m_show->currentIndex());
    // The room the user is in, not the text shown.
    f.roomName = m_link.RoomName();
    CConfContentDoc doc;
    doc.AddRoomNode(f);
    doc.LeaveElement();
    if (!m_link.SendContentText(ControlType::RoomContentUpdate, doc.text()))
      return m_prompter.Inform(kNotice, "未连接服务器，修改没有发送");
    m_prompter.Inform(kNotice, "修改会议室设置成功");
  });
}

void ConfContentDlg::OnFillTemplate() {
  std::string rule;
  for (int i = 0; i < 44; ++i) rule += "—";
  const std::string text = std::string("\r\n") + "会议信息" + "\r\n" + rule + "\r\n" + "\r\n" +
                           "                 会议主题：" + "\r\n" + "\r\n" + "                 会议时间：" +
                           "\r\n" + "\r\n" + "                 会议人数：" + "\r\n" + "\r\n" + "\r\n" +
                           "会议议程" + "\r\n" + rule + "\r\n" + "\r\n" +
                           "                 今天我们会议的议程是..............................." + "\r\n";
  m_content->setPlainText(Q(text));
}
