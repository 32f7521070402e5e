#include "client/media/ui/COnvifDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "client/media/camera/OnvifUri.h"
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
  // The device service address with the camera's ONVIF account, and the
  // query that fills the address box below.
  grid->addWidget(new QLabel("网络摄像机服务地址", this), 0, 0, 1, 2);
  m_service = new QLineEdit(this);
  m_service->setObjectName("1016");
  grid->addWidget(m_service, 1, 0, 1, 2);
  grid->addWidget(new QLabel("http://192.168.1.64/onvif/device_service", this), 2, 0, 1, 2);
  auto* account = new QGridLayout;
  account->addWidget(new QLabel("用户名", this), 0, 0);
  m_user = new QLineEdit(QString::fromStdString(settings.GetOnvifUser()), this);
  m_user->setObjectName("onvifUser");
  account->addWidget(m_user, 0, 1);
  account->addWidget(new QLabel("密码", this), 0, 2);
  m_password = new QLineEdit(QString::fromStdString(settings.GetOnvifPassword()), this);
  m_password->setObjectName("onvifPassword");
  m_password->setEchoMode(QLineEdit::Password);
  account->addWidget(m_password, 0, 3);
  m_query = button(1240, "获取网络摄像RTSP");
  account->addWidget(m_query, 0, 4);
  grid->addLayout(account, 3, 0, 1, 2);

  grid->addWidget(new QLabel("网络摄像机RTSP地址", this), 4, 0, 1, 2);
  m_address = new QComboBox(this);
  m_address->setObjectName("1239");
  m_address->setEditable(true);
  m_address->setInsertPolicy(QComboBox::InsertAlphabetically);
  m_address->setMinimumWidth(420);
  grid->addWidget(m_address, 5, 0, 1, 2);
  grid->addWidget(new QLabel("rtsp://192.168.1.64:554/Streaming/Channels/101", this), 6, 0, 1, 2);
  m_open = button(1241, "打开网络摄像机");
  m_close = button(1026, "关闭网络摄像机");
  grid->addWidget(m_open, 7, 0);
  grid->addWidget(m_close, 7, 1);
  m_saveConnect = new QCheckBox("保存直接连接摄像机", this);
  m_saveConnect->setObjectName("1098");
  m_cameraAudio = new QCheckBox("使用摄像机的音频", this);
  m_cameraAudio->setObjectName("1099");
  grid->addWidget(m_saveConnect, 8, 0);
  grid->addWidget(m_cameraAudio, 8, 1);
  auto* note = new QLabel(kNote, this);
  note->setWordWrap(true);
  grid->addWidget(note, 9, 0, 1, 2);
  auto* ok = button(1, "确定");
  ok->setDefault(true);
  auto* cancel = button(2, "取消");
  grid->addWidget(ok, 10, 0);
  grid->addWidget(cancel, 10, 1);
  connect(m_query, &QPushButton::clicked, this, &COnvifDlg::onQuery);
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

std::string COnvifDlg::kept(const std::string& address) const {
  const std::string bare = WithoutPassword(address);
  if (bare == address) return address;
  return WithKeptPassword(bare, m_settings.GetOnvifUser(), m_settings.GetOnvifPassword()) == address
             ? bare
             : address;
}

void COnvifDlg::onQuery() {
  const std::string service = m_service->text().trimmed().toStdString();
  if (service.empty()) return m_prompter.Inform("提示", kEmptyService);
  // The account is kept at each query: the addresses found are opened
  // with it, now or at a later start.
  m_settings.SetOnvifUser(m_user->text().toStdString());
  m_settings.SetOnvifPassword(m_password->text().toStdString());
  if (!m_hooks.query) return;
  m_query->setEnabled(false);
  m_hooks.query(service, [guard = QPointer<COnvifDlg>(this)](std::optional<std::vector<std::string>> found) {
    if (guard) guard->queryDone(found);
  });
}

void COnvifDlg::queryDone(const std::optional<std::vector<std::string>>& found) {
  m_query->setEnabled(true);
  if (!found) {
    m_prompter.Inform("提示", kQueryFailed);
    if (m_hooks.queryFailed) m_hooks.queryFailed();
    return;
  }
  // The box holds the found addresses alone, in the camera's order; a
  // profile whose address could not be had leaves no empty line.
  m_address->clear();
  for (const std::string& a : *found)
    if (!a.empty()) m_address->addItem(QString::fromStdString(WithoutPassword(a)));
  if (m_address->count() > 0) m_address->setCurrentIndex(0);
}

void COnvifDlg::onOpen() {
  const std::string address = kept(m_address->currentText().toStdString());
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
    m_settings.SetRtsp(kept(m_address->currentText().toStdString()));
    m_settings.SetIsSaveOnvif(1);
  } else {
    m_settings.SetRtsp("");
    m_settings.SetIsSaveOnvif(0);
  }
  QDialog::accept();
}
