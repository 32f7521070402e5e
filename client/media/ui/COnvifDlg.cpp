#include "client/media/ui/COnvifDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "client/settings/AddressHistory.h"
#include "client/settings/CClientSettings.h"
#include "ui/Prompter.h"

namespace {

constexpr char kNote[] =
    "注意：该功能主要用于Onvif协议的网络监控摄像机（兼容海康、大华等Onvif监控摄像机）非USB的摄像头，USB的摄像"
    "头请在菜单"
    "“系统设置->视频设置”里面进行设置";

}  // namespace

COnvifDlg::COnvifDlg(CClientSettings& settings, AddressHistory& history, ui::Prompter& prompter, Hooks hooks,
                     QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_history(history),
      m_prompter(prompter),
      m_hooks(std::move(hooks)) {
  setObjectName("316");
  setWindowTitle("Onvif协议网络监控摄像机设置（非USB摄像机）");
  auto* grid = new QGridLayout(this);
  const auto button = [this](int id, const char* text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
  };
  // The service address and its query, as the template has them: hidden.
  auto* serviceLabel = new QLabel("网络摄像机服务地址", this);
  auto* serviceExample = new QLabel("http://192.168.1.64/onvif/device_service", this);
  m_service = new QLineEdit(this);
  m_service->setObjectName("1016");
  m_query = button(1240, "获取网络摄像RTSP");
  for (QWidget* w : {static_cast<QWidget*>(serviceLabel), static_cast<QWidget*>(serviceExample),
                     static_cast<QWidget*>(m_service), static_cast<QWidget*>(m_query)})
    w->hide();

  grid->addWidget(new QLabel("网络摄像机RTSP地址", this), 0, 0, 1, 2);
  m_address = new QComboBox(this);
  m_address->setObjectName("1239");
  m_address->setEditable(true);
  m_address->setInsertPolicy(QComboBox::InsertAlphabetically);
  m_address->setMinimumWidth(420);
  grid->addWidget(m_address, 1, 0, 1, 2);
  grid->addWidget(new QLabel("rtsp://192.168.1.64:554/Streaming/Channels/101", this), 2, 0, 1, 2);
  m_open = button(1241, "打开网络摄像机");
  m_close = button(1026, "关闭网络摄像机");
  grid->addWidget(m_open, 3, 0);
  grid->addWidget(m_close, 3, 1);
  m_saveConnect = new QCheckBox("保存直接连接摄像机", this);
  m_saveConnect->setObjectName("1098");
  m_cameraAudio = new QCheckBox("使用摄像机的音频", this);
  m_cameraAudio->setObjectName("1099");
  grid->addWidget(m_saveConnect, 4, 0);
  grid->addWidget(m_cameraAudio, 4, 1);
  auto* note = new QLabel(kNote, this);
  note->setWordWrap(true);
  grid->addWidget(note, 5, 0, 1, 2);
  auto* ok = button(1, "确定");
  ok->setDefault(true);
  auto* cancel = button(2, "取消");
  grid->addWidget(ok, 6, 0);
  grid->addWidget(cancel, 6, 1);
  connect(m_open, &QPushButton::clicked, this, &COnvifDlg::onOpen);
  connect(m_close, &QPushButton::clicked, this, &COnvifDlg::onClose);
  connect(m_cameraAudio, &QCheckBox::clicked, this, &COnvifDlg::onCameraAudio);
  connect(ok, &QPushButton::clicked, this, &COnvifDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The history first (the box keeps its entries in text order), then the
  // address shown: the saved one, or the running camera's.
  m_history.EnsureFile();
  for (const std::string& a : m_history.Load()) m_address->addItem(QString::fromStdString(a));
  std::string shown;
  const bool saved = settings.GetIsSaveOnvif() != 0;
  if (saved) shown = settings.GetRtsp();
  m_saveConnect->setChecked(saved);
  if (m_hooks.cameraAddress)
    if (const auto running = m_hooks.cameraAddress()) shown = *running;
  m_address->setCurrentIndex(-1);
  m_address->setEditText(QString::fromStdString(shown));
  const bool audio = settings.GetIsAudioOnvif() != 0;
  m_cameraAudio->setChecked(audio);
  if (m_hooks.useCameraAudio) m_hooks.useCameraAudio(audio, false);
}

void COnvifDlg::onOpen() {
  const std::string address = m_address->currentText().toStdString();
  if (address.empty()) return m_prompter.Inform("提示", kEmptyAddress);
  const auto running = m_hooks.cameraAddress ? m_hooks.cameraAddress() : std::nullopt;
  if (running && *running == address) return m_prompter.Inform("提示", kSameAddress);
  if (m_hooks.open) m_hooks.open(address);
  m_history.Add(address);
  if (m_address->findText(QString::fromStdString(address)) < 0) {
    m_address->addItem(QString::fromStdString(address));
    m_address->setEditText(QString::fromStdString(address));
  }
}

void COnvifDlg::onClose() {
  const auto running = m_hooks.cameraAddress ? m_hooks.cameraAddress() : std::nullopt;
  if (running && m_hooks.close) m_hooks.close();
}

void COnvifDlg::onCameraAudio() {
  const bool on = m_cameraAudio->isChecked();
  if (m_hooks.useCameraAudio) m_hooks.useCameraAudio(on, true);
  m_settings.SetIsAudioOnvif(on ? 1 : 0);
}

void COnvifDlg::accept() {
  if (m_saveConnect->isChecked()) {
    m_settings.SetRtsp(m_address->currentText().toStdString());
    m_settings.SetIsSaveOnvif(1);
  } else {
    m_settings.SetRtsp("");
    m_settings.SetIsSaveOnvif(0);
  }
  QDialog::accept();
}
