#include "client/shell/CRemoteSettingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "client/commands/RemoteSettingsService.h"
#include "client/settings/CClientSettings.h"
#include "ui/Prompter.h"

namespace rs = remotesettings;

namespace {
QStringList texts(const std::vector<std::string>& items) {
  QStringList out;
  for (const std::string& s : items) out << QString::fromStdString(s);
  return out;
}
int decimal(const QComboBox* c) { return CClientSettings::DecimalValue(c->currentText().toStdString()); }
}  // namespace

QComboBox* CRemoteSettingDlg::combo(const char* id, bool editable) {
  auto* c = new QComboBox(this);
  c->setObjectName(id);
  c->setEditable(editable);
  c->setMinimumWidth(220);
  return c;
}

CRemoteSettingDlg::CRemoteSettingDlg(bool video, Parts parts, QWidget* parent)
    : QDialog(parent), m_video(video), m_parts(std::move(parts)) {
  setObjectName(video ? "275" : "276");
  setWindowTitle(video ? "远程视频设置" : "远程设置音频");
  auto* form = new QFormLayout;
  m_user = combo("1209");
  form->addRow(video ? "请选择远程视频的用户:" : "请选择远程音频的用户:", m_user);
  m_1036 = combo("1036");
  m_1021 = combo("1021", true);
  m_1152 = combo("1152", !video);
  m_1098 = new QCheckBox(video ? "限制带宽" : "噪声消除", this);
  m_1098->setObjectName("1098");
  m_1099 = new QCheckBox(video ? "去锯齿" : "回声抑制", this);
  m_1099->setObjectName("1099");
  if (video) {
    m_1035 = combo("1035");
    m_1131 = combo("1131", true);
    m_1174 = new QSlider(Qt::Horizontal, this);
    m_1174->setObjectName("1174");
    m_1174->setRange(rs::kMinVideoQuality, rs::kMaxVideoQuality);
    m_1174->setTickPosition(QSlider::TicksBelow);
    m_1174->setTickInterval(1);
    form->addRow("设备", m_1035);
    form->addRow("分辩率", m_1036);
    form->addRow("视频帧数", m_1021);
    form->addRow("视频传输率", m_1131);
    form->addRow("模式", m_1152);
    auto* quality = new QHBoxLayout;
    quality->addWidget(new QLabel("质量高"));
    quality->addWidget(m_1174);
    quality->addWidget(new QLabel("质量低"));
    form->addRow(quality);
  } else {
    m_1094 = combo("1094");
    m_1097 = combo("1097");
    form->addRow("输入设备", m_1094);
    form->addRow("输出设备", m_1036);
    form->addRow("音频质量", m_1021);
    form->addRow("缓冲区大小", m_1152);
    form->addRow("音频编码", m_1097);
  }
  form->addRow(m_1098);
  form->addRow(m_1099);
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("3");
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("4");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { OnConfirm(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
  connect(m_user, &QComboBox::activated, this, [this](int) { OnUserChanged(); });
  if (video)
    m_parts.service.SetVideoReplyHandler(
        [self = QPointer<CRemoteSettingDlg>(this)](const RemoteVideoSettings& v) {
          if (self && self->isVisible()) self->ShowVideo(v);
        });
  else
    m_parts.service.SetAudioReplyHandler(
        [self = QPointer<CRemoteSettingDlg>(this)](const RemoteAudioSettings& v) {
          if (self && self->isVisible()) self->ShowAudio(v);
        });
}

void CRemoteSettingDlg::Open(const std::vector<std::string>& members, const std::string& own) {
  m_user->clear();
  for (const std::string& name : members)
    if (name != own) m_user->addItem(QString::fromStdString(name));
  m_user->setCurrentIndex(-1);
  m_parts.service.ForgetRequest(m_video);
  clearValues();
  show();
  raise();
}

void CRemoteSettingDlg::clearValues() {
  for (QComboBox* c : {m_1094, m_1035, m_1036, m_1021, m_1152, m_1097, m_1131})
    if (c) c->clear();
}

void CRemoteSettingDlg::fillChoices() {
  clearValues();
  if (m_video) {
    m_1036->addItems(texts(rs::ResolutionChoices()));
    m_1021->addItems(texts(rs::FpsChoices()));
    m_1131->addItems(texts(rs::BpsChoices()));
    m_1152->addItems({"质量优先", "帧数优先"});
  } else {
    m_1097->addItems({"G726", "Speex"});
    m_1021->addItems(texts(rs::AudioQualityChoices()));
    m_1152->addItems(texts(rs::BufferChoices()));
  }
}

void CRemoteSettingDlg::OnUserChanged() {
  m_parts.service.Request(m_video, m_user->currentText().toStdString());
}

void CRemoteSettingDlg::ShowAudio(const RemoteAudioSettings& v) {
  if (m_video) return;
  fillChoices();
  m_1094->addItems(texts(v.inputs));
  m_1094->setCurrentIndex(v.inputId < m_1094->count() ? v.inputId : -1);
  m_1036->addItems(texts(v.outputs));
  m_1036->setCurrentIndex(v.outputId < m_1036->count() ? v.outputId : -1);
  m_1152->setCurrentText(QString::number(v.bufferSize));
  m_1098->setChecked(v.isNS != 0);
  m_1099->setChecked(true);
  m_1097->setCurrentIndex(v.codecId >= 0 && v.codecId < 2 ? v.codecId : -1);
  m_1021->setCurrentIndex(v.quality >= 0 && v.quality < m_1021->count() ? v.quality : -1);
}

void CRemoteSettingDlg::ShowVideo(const RemoteVideoSettings& v) {
  if (!m_video) return;
  fillChoices();
  m_1036->setCurrentIndex(v.selItem >= 0 && v.selItem < m_1036->count() ? v.selItem : -1);
  auto select = [](QComboBox* c, const std::vector<std::string>& choices, int value) {
    if (const int i = rs::FirstChoiceStartingWith(choices, value); i >= 0) c->setCurrentIndex(i);
  };
  select(m_1021, rs::FpsChoices(), v.fps);
  select(m_1131, rs::BpsChoices(), v.bps);
  m_1152->setCurrentIndex(v.vbr == 0 || v.vbr == 1 ? v.vbr : -1);
  m_1098->setChecked(v.limit != 0);
  m_1099->setChecked(v.deinterlace != 0);
  m_1174->setValue(v.quality);
  m_1035->clear();
  m_1035->addItems(texts(v.devices));
  m_1035->setCurrentIndex(v.videoId - 1 < m_1035->count() ? v.videoId - 1 : -1);
}

RemoteAudioSettings CRemoteSettingDlg::AudioChoice() const {
  RemoteAudioSettings v;
  if (m_video) return v;
  v.inputId = m_1094->currentIndex();
  v.outputId = m_1036->currentIndex();
  v.bufferSize = decimal(m_1152);
  v.isNS = m_1098->isChecked() ? 1 : 0;
  v.codecId = m_1097->currentIndex();
  v.quality = decimal(m_1021);
  if (m_parts.ownInputs) v.inputs = m_parts.ownInputs();
  if (m_parts.ownOutputs) v.outputs = m_parts.ownOutputs();
  return v;
}

RemoteVideoSettings CRemoteSettingDlg::VideoChoice() const {
  RemoteVideoSettings v;
  if (!m_video) return v;
  v.selItem = m_1036->currentIndex();
  v.fps = decimal(m_1021);
  v.bps = decimal(m_1131);
  v.videoId = m_1035->currentIndex();
  v.vbr = m_1152->currentIndex();
  v.limit = m_1098->isChecked() ? 1 : 0;
  v.deinterlace = m_1099->isChecked() ? 1 : 0;
  v.quality = m_1174->value();
  if (m_parts.ownCameras) v.devices = m_parts.ownCameras();
  return v;
}

void CRemoteSettingDlg::OnConfirm() {
  const std::string member = m_user->currentText().toStdString();
  const std::string question = "是否需要修改" + member + (m_video ? "的视频设置?" : "的音频设置?");
  m_parts.prompter.Ask("提示", question, [self = QPointer<CRemoteSettingDlg>(this), member](bool yes) {
    if (!self || !yes) return;
    // The choice is read before the dialog goes, then sent.
    if (self->m_video) {
      const RemoteVideoSettings v = self->VideoChoice();
      self->hide();
      self->m_parts.service.SendVideo(member, v);
    } else {
      const RemoteAudioSettings v = self->AudioChoice();
      self->hide();
      self->m_parts.service.SendAudio(member, v);
    }
  });
}
