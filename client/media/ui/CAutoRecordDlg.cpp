#include "client/media/ui/CAutoRecordDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "client/media/ui/RecordingFrame.h"
#include "client/settings/CClientSettings.h"
#include "ui/Prompter.h"

namespace recording {

CAutoRecordDlg::CAutoRecordDlg(RecordingFrame& frame, QWidget* parent) : QDialog(parent), m_frame(frame) {
  setObjectName("322");
  setWindowTitle("自动录制设置");
  auto* grid = new QGridLayout(this);
  m_folder = new QLineEdit(this);
  m_folder->setObjectName("1250");
  // The folder comes from the folder dialog only.
  m_folder->setReadOnly(true);
  m_folder->setMinimumWidth(280);
  m_browse = new QPushButton("设置保存路径", this);
  m_browse->setObjectName("1249");
  m_screenAuto = new QCheckBox("屏幕视频录制，启动后自动录像", this);
  m_screenAuto->setObjectName("1099");
  m_localAuto = new QCheckBox("本地视频录制，启动后自动录像", this);
  m_localAuto->setObjectName("1100");
  m_ok = new QPushButton("确定", this);
  m_ok->setObjectName("1");
  m_ok->setDefault(true);
  m_cancel = new QPushButton("取消", this);
  m_cancel->setObjectName("2");
  grid->addWidget(m_folder, 0, 0);
  grid->addWidget(m_browse, 0, 1);
  grid->addWidget(m_screenAuto, 1, 0, 1, 2);
  grid->addWidget(m_localAuto, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  grid->addLayout(buttons, 3, 0, 1, 2);

  // The window's values as the settings hold them now.
  CClientSettings& settings = m_frame.Settings();
  const AutoRecordValues v = m_frame.AutoRecord();
  *v.screen = settings.GetIsAutoRecordScreen() != 0 ? 1 : 0;
  *v.local = settings.GetIsAutoRecordLocalVideo() != 0 ? 1 : 0;
  *v.screenFolder = settings.GetRecordScreenPath();
  *v.localFolder = settings.GetRecordLocalVideoPath();
  m_screenAuto->setChecked(*v.screen != 0);
  m_localAuto->setChecked(*v.local != 0);
  m_folder->setText(QString::fromStdString(*v.screenFolder));

  connect(m_screenAuto, &QCheckBox::clicked, this, &CAutoRecordDlg::OnScreenAutoClicked);
  connect(m_localAuto, &QCheckBox::clicked, this, &CAutoRecordDlg::OnLocalAutoClicked);
  connect(m_browse, &QPushButton::clicked, this, &CAutoRecordDlg::OnBrowse);
  connect(m_ok, &QPushButton::clicked, this, &CAutoRecordDlg::OnOK);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string CAutoRecordDlg::WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void CAutoRecordDlg::setFlags(int screen, int local) {
  CClientSettings& settings = m_frame.Settings();
  const AutoRecordValues v = m_frame.AutoRecord();
  settings.SetIsAutoRecordScreen(screen);
  settings.SetIsAutoRecordLocalVideo(local);
  *v.screen = screen;
  *v.local = local;
}

void CAutoRecordDlg::choose(bool screen, bool ticked) {
  const AutoRecordValues v = m_frame.AutoRecord();
  if (ticked) {
    (screen ? m_localAuto : m_screenAuto)->setChecked(false);
    setFlags(screen ? 1 : 0, screen ? 0 : 1);
    return;
  }
  if (screen)
    setFlags(0, *v.local);
  else
    setFlags(*v.screen, 0);
}

void CAutoRecordDlg::OnScreenAutoClicked() { choose(true, m_screenAuto->isChecked()); }

void CAutoRecordDlg::OnLocalAutoClicked() { choose(false, m_localAuto->isChecked()); }

void CAutoRecordDlg::OnBrowse() {
  RecordingFrame& frame = m_frame;
  frame.Prompter().ChooseFolder("请选择目录",
                                [&frame, guard = QPointer<CAutoRecordDlg>(this)](std::string folder) {
                                  if (!guard || folder.empty()) return;
                                  guard->m_folder->setText(QString::fromStdString(folder));
                                  const AutoRecordValues v = frame.AutoRecord();
                                  *v.screenFolder = WithSeparator(folder);
                                  *v.localFolder = WithSeparator(folder);
                                });
}

void CAutoRecordDlg::OnOK() {
  CClientSettings& settings = m_frame.Settings();
  const AutoRecordValues v = m_frame.AutoRecord();
  const bool ticked = m_screenAuto->isChecked() || m_localAuto->isChecked();
  if (!v.screenFolder->empty()) {
    settings.SetRecordScreenPath(*v.screenFolder);
    settings.SetRecordLocalVideoPath(*v.localFolder);
    if (ticked) m_frame.PostSystemMessage("成功设置自动录像，下次启动系统后进行自动录像");
    accept();
    return;
  }
  setFlags(0, 0);
  if (!ticked) {
    accept();
    return;
  }
  m_frame.Prompter().Inform("提示", "录制路径不能为空");
  m_screenAuto->setChecked(false);
  m_localAuto->setChecked(false);
}

}  // namespace recording
