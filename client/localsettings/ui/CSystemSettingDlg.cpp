#include "client/localsettings/ui/CSystemSettingDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "client/localsettings/LocalSettingsFrame.h"
#include "ui/Prompter.h"

namespace {

struct Row {
  int id;
  const char* label;
  const char* opened;    // the box after "打开"
  const char* question;  // before "禁止"
};
constexpr std::array<Row, 4> kRows = {{
    {CSystemSettingDlg::kMicrophone, "麦克风", "麦克风权限已经打开", "麦克风会被禁止，是否禁止麦克风？"},
    {CSystemSettingDlg::kCamera, "摄像头", "摄像头权限已经打开", "摄像头会被禁止，是否禁止摄像头？"},
    {CSystemSettingDlg::kScreenSharing, "屏幕共享", "本地屏幕共享权限已经打开",
     "屏幕共享会被禁止，是否禁止本地屏幕共享？"},
    {CSystemSettingDlg::kDocuments, "文档共享", "本地协同文档权限已经打开",
     "协同文档会被禁止，是否禁止本地协同文档？"},
}};

}  // namespace

CSystemSettingDlg::CSystemSettingDlg(LocalSettingsFrame& frame, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_prompter(prompter) {
  setObjectName("343");
  setWindowTitle("本地权限设置");
  auto* grid = new QGridLayout;
  for (size_t i = 0; i < kRows.size(); ++i) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::number(kRows[i].id));
    c->addItems({"打开", "禁止"});
    m_combos[i] = c;
    grid->addWidget(new QLabel(kRows[i].label, this), static_cast<int>(i), 0);
    grid->addWidget(c, static_cast<int>(i), 1);
    const auto which = static_cast<Which>(i);
    connect(c, &QComboBox::currentIndexChanged, this, [this, which](int index) { onChoice(which, index); });
  }
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("2");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  ShowPermissions();
}

QComboBox* CSystemSettingDlg::Combo(int id) const {
  for (size_t i = 0; i < kRows.size(); ++i)
    if (kRows[i].id == id) return m_combos[i];
  return nullptr;
}

void CSystemSettingDlg::ShowPermissions() {
  const LocalSettingsFrame::Forbidden f = m_frame.Permissions();
  showIndex(Microphone, f.microphone ? 1 : 0);
  showIndex(Camera, f.camera ? 1 : 0);
  showIndex(ScreenSharing, f.screenSharing ? 1 : 0);
  showIndex(Documents, f.documents ? 1 : 0);
}

void CSystemSettingDlg::showIndex(Which which, int index) {
  QComboBox* c = m_combos[which];
  const QSignalBlocker quiet(c);
  c->setCurrentIndex(index);
}

// The action of a choice does not depend on the flag's previous value.
void CSystemSettingDlg::onChoice(Which which, int index) {
  if (index != 1) return allow(which);
  m_prompter.Ask("提示", kRows[which].question, [self = QPointer<CSystemSettingDlg>(this), which](bool yes) {
    if (!self) return;
    if (yes)
      self->forbid(which);
    else
      self->showIndex(which, 0);
  });
}

void CSystemSettingDlg::allow(Which which) {
  m_prompter.Inform("提示", kRows[which].opened);
  switch (which) {
    case Microphone:
      m_frame.SetMicrophoneForbidden(false);
      m_frame.RestartAudioDevices();
      m_frame.OpenMixerControls();
      break;
    case Camera:
      m_frame.SetCameraForbidden(false);
      m_frame.StopNetworkCamera();
      break;
    case ScreenSharing:
      m_frame.SetScreenSharingForbidden(false);
      break;
    case Documents:
      m_frame.SetDocumentsForbidden(false);
      m_frame.SetSharedContentEnabled(true);
      break;
  }
}

void CSystemSettingDlg::forbid(Which which) {
  switch (which) {
    case Microphone:
      m_frame.SetMicrophoneForbidden(true);
      m_frame.StopOwnAudioDevice();
      m_frame.ResetMicrophoneButton();
      break;
    case Camera:
      m_frame.SetCameraForbidden(true);
      m_frame.StopOwnVideoDevice();
      break;
    case ScreenSharing:
      m_frame.SetScreenSharingForbidden(true);
      // Only a sharing that runs now is ended; otherwise nothing is sent.
      if (m_frame.SharingScreenNow()) {
        m_frame.SendOwnMediaSync(4, 0);
        m_frame.PostSystemMessage("已取消本地的屏幕共享");
      }
      break;
    case Documents:
      m_frame.SetDocumentsForbidden(true);
      m_frame.SetSharedContentEnabled(false);
      m_frame.SendOwnMediaSync(3, 0);
      m_frame.PostSystemMessage("已取消本地的文档共享");
      break;
  }
}
