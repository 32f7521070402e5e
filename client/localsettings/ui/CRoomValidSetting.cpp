#include "client/localsettings/ui/CRoomValidSetting.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/localsettings/LocalSettingsFrame.h"
#include "ui/Prompter.h"

namespace {

struct Pair {
  const char* caption;
  int firstId;  // value 0; the second button is firstId + 1 (value 1)
  const char* first;
  const char* second;
};
constexpr std::array<Pair, 6> kPairs = {{{"会议控制模式", 1185, "自由模式", "主席控制模式"},
                                         {"录像控制", 1187, "不允许录像", "允许录像"},
                                         {"消息声音控制", 1189, "弹出时无声音", "弹出时有声音"},
                                         {"消息弹出控制", 1191, "不允许弹出消息框", "允许弹出消息框"},
                                         {"流媒体播放控制", 1193, "不允许弹出确认框", "允许弹出确认框"},
                                         {"视频轮巡控制", 1195, "观众不允许视频轮巡", "观众允许视频轮巡"}}};

std::array<int*, 6> Fields(meetingparameters::Choice& c) {
  return {&c.controlMode, &c.recording, &c.sound, &c.popUp, &c.confirm, &c.polling};
}

}  // namespace

CRoomValidSetting::CRoomValidSetting(LocalSettingsFrame& frame, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_prompter(prompter) {
  setObjectName("286");
  setWindowTitle("会议参数设置");
  m_values = meetingparameters::ChoiceFrom(m_frame.Parameters());
  const std::array<int*, 6> fields = Fields(m_values);
  auto* layout = new QVBoxLayout(this);
  for (size_t g = 0; g < kPairs.size(); ++g) {
    const Pair& p = kPairs[g];
    auto* box = new QGroupBox(p.caption, this);
    auto* row = new QHBoxLayout(box);
    m_groups[g] = new QButtonGroup(this);
    for (int v = 0; v < 2; ++v) {
      auto* b = new QRadioButton(v == 0 ? p.first : p.second, box);
      b->setObjectName(QString::number(p.firstId + v));
      m_groups[g]->addButton(b, v);
      row->addWidget(b);
      b->setChecked(*fields[g] == v);
    }
    layout->addWidget(box);
  }
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("2");
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
}

QRadioButton* CRoomValidSetting::Button(int id) const {
  for (size_t g = 0; g < kPairs.size(); ++g)
    if (id == kPairs[g].firstId || id == kPairs[g].firstId + 1)
      return static_cast<QRadioButton*>(m_groups[g]->button(id - kPairs[g].firstId));
  return nullptr;
}

void CRoomValidSetting::OnOK() {
  if (!m_frame.IsChairman()) {
    m_prompter.Inform("提示", "只有主席权限才能进行会议参数设置");
    return;
  }
  m_prompter.Ask("提示", "是否需要修改会议参数?", [self = QPointer<CRoomValidSetting>(this)](bool yes) {
    if (self && yes) self->apply();
  });
}

void CRoomValidSetting::readGroups() {
  const std::array<int*, 6> fields = Fields(m_values);
  for (size_t g = 0; g < kPairs.size(); ++g) *fields[g] = m_groups[g]->checkedId() == 1 ? 1 : 0;
}

void CRoomValidSetting::apply() {
  readGroups();
  const meetingparameters::RoomState room = m_frame.Parameters();
  const MeetingParametersMessage record = meetingparameters::MakeRecord(m_values, m_frame.Room(), room);
  // Without a control connection nothing goes out; the values hold here all
  // the same.
  m_frame.SendControlRecord(Bytes(record));
  if (m_values.controlMode == 1) {
    m_frame.SetConferenceMode(1);
    m_frame.AppendText(meetingparameters::kChairmanControlText);
  } else {
    m_frame.SetConferenceMode(0);
  }
  m_frame.ShowConferenceModeText();
  m_frame.StoreParameters(meetingparameters::AppliedFrom(record.parameters));
  accept();
}
