#include "client/shell/CConnectDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/settings/CClientSettings.h"
#include "client/shell/CRoomDialogs.h"
#include "client/shell/CVideoConferenceApp.h"
#include "client/shell/rules/FrameRules.h"
#include "client/shell/rules/LoginRules.h"
#include "client/shell/rules/VersionCheck.h"
#include "common/util/ProgramFolder.h"
#include "ui/Prompter.h"

namespace {
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
}  // namespace

CConnectDlg::CConnectDlg(ConnectHost& host, LoginForm form, std::string historyFolder, QWidget* parent)
    : QDialog(parent), m_host(host), m_form(std::move(form)), m_history(std::move(historyFolder)) {
  setObjectName("connectDlg");
  setMinimumWidth(360);  // the caption with its version shows whole
  m_address = new QComboBox(this);
  m_address->setObjectName("address");
  m_address->setEditable(true);
  m_address->setInsertPolicy(QComboBox::InsertAlphabetically);
  m_role = new QComboBox(this);
  m_role->setObjectName("role");
  m_userName = new QLineEdit(this);
  m_userName->setObjectName("userName");
  m_password = new QLineEdit(this);
  m_password->setObjectName("password");
  m_password->setEchoMode(QLineEdit::Password);
  m_savePassword = new QCheckBox("保存密码", this);
  m_savePassword->setObjectName("savePassword");
  m_login = new QPushButton("登陆", this);
  m_login->setObjectName("login");
  m_login->setDefault(true);
  m_cancel = new QPushButton("取消", this);
  m_cancel->setObjectName("cancel");
  m_network = new QPushButton("网络设置", this);
  m_network->setObjectName("network");
  m_network->hide();

  auto* fields = new QFormLayout;
  fields->addRow("DIZ地址", m_address);
  fields->addRow("类型", m_role);
  fields->addRow("用 户 名", m_userName);
  fields->addRow("密码", m_password);
  fields->addRow(QString(), m_savePassword);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_login);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  connect(m_login, &QPushButton::clicked, this, [this] { OnLogin(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
  // The hidden "网络设置": the network class and its limits.
  connect(m_network, &QPushButton::clicked, this, [this] {
    auto* dialog = new CSelectNetWorkDlg(m_host.Settings(), {}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
  });
  m_waitTimer.setInterval(kWaitPollMs);
  connect(&m_waitTimer, &QTimer::timeout, this, [this] {
    if (!m_wait || !m_wait->Settled()) return;
    m_waitTimer.stop();
    m_wait.reset();
    proceed();
  });
  fill();
}

CConnectDlg::~CConnectDlg() = default;

void CConnectDlg::fill() {
  CClientSettings& settings = m_host.Settings();
  settings.LoadFromIni();
  m_role->addItem("主席");
  m_role->addItem("观众");
  m_connecting = false;
  setWindowTitle(Q("Tandora多媒体视频会议系统 " +
                   ReadClientVersion(ProgramFolder::ResolveResource("ClientVersion.xml"))));
  const bool savePassword = settings.GetIsSavePW() != 0;
  m_savePassword->setChecked(savePassword);
  if (savePassword) m_password->setText(Q(m_form.password));
  m_history.EnsureFile();
  for (const std::string& address : m_history.Load()) m_address->addItem(Q(address));
  // The edit shows the form's server, not one of the listed entries.
  m_address->setEditText(Q(m_form.server));
  m_userName->setText(Q(m_form.userName));
  m_role->setCurrentIndex(settings.GetChairControl() != 0 ? 0 : 1);
  if (settings.GetIsAutoRun() != 0) {
    m_login->setText("自动登录中");
    m_login->setEnabled(false);
    QTimer::singleShot(kAutoLoginDelayMs, this, [this] { OnLogin(); });
  }
}

void CConnectDlg::OnLogin() {
  if (m_wait) return;  // this press still waits for its version check
  m_login->setEnabled(false);
  m_wait = m_host.StartVersionCheck();
  if (!m_wait) {
    proceed();
    return;
  }
  m_waitTimer.start();
}

void CConnectDlg::recover() {
  m_connecting = false;
  m_login->setEnabled(true);
}

std::optional<LoginCredentials> CConnectDlg::readFields() {
  LoginCredentials c;
  c.userName = m_userName->text().toStdString();
  c.password = m_password->text().toStdString();
  if (const auto refusal = loginrules::CheckFields(c.userName, c.password)) {
    m_host.Prompter().Inform(refusal->caption, refusal->text);
    recover();
    return std::nullopt;
  }
  CClientSettings& settings = m_host.Settings();
  settings.SetUserName(c.userName);
  c.role = m_role->currentText() == "主席" ? 1 : 0;
  settings.SetChairControl(c.role);
  m_host.SetChairman(c.role != 0);
  if (m_savePassword->isChecked()) {
    settings.SetPassword(c.password);
    settings.SetIsSavePW(1);
  } else {
    settings.SetPassword("");
    settings.SetIsSavePW(0);
  }
  return c;
}

void CConnectDlg::proceed() {
  CClientSettings& settings = m_host.Settings();
  const std::string typed = m_address->currentText().trimmed().toStdString();
  const std::string configured = m_pendingTyped.empty() ? settings.GetServerIp() : m_pendingAddress;
  const loginrules::Step step = loginrules::ChooseStep(typed, configured, m_host.LoginOpen());
  if (step == loginrules::Step::NewConnection && m_host.LoginOpen()) {
    m_host.StopLogin();
    m_connecting = false;
  }
  const std::optional<LoginCredentials> credentials = readFields();
  if (!credentials) return;

  if (step == loginrules::Step::Resend && m_host.ResendLogin(*credentials)) {
    m_connecting = true;
    return;
  }

  const std::string address = CClientSettings::ResolveHostAddress(typed);
  if (address.empty()) {
    m_host.Prompter().Inform("警告", "无法解析DIZ地址: " + typed);
    recover();
    return;
  }
  m_connecting = true;
  if (m_form.serverFromLink && typed == m_form.server) {
    // Not saved before the user got in on it.
    m_pendingTyped = typed;
    m_pendingAddress = address;
  } else {
    m_pendingTyped.clear();
    m_pendingAddress.clear();
    settings.SetServerIp(address);
    m_history.Add(address);
  }
  settings.SetConnectAddress(address);
  LoginTarget target;
  target.serverAddress = address;
  target.controlPort = static_cast<uint16_t>(settings.GetControlPort());
  target.group = settings.GetGroup();
  if (!m_host.OpenLogin(target, *credentials, m_form.roomFilter)) {
    m_host.Prompter().Inform("提示", "登录DIZ服务器超时\n");
    recover();
  }
}

void CConnectDlg::OnLoginText(const std::string& text) {
  m_host.Prompter().Inform("提示", text);
  m_login->setEnabled(true);
  // A timed-out connection is gone; after a verdict it stays open and the
  // next press with the same address sends again on it.
  if (!m_host.LoginOpen()) m_connecting = false;
}

void CConnectDlg::OnRoomListComplete() {
  if (!m_pendingTyped.empty()) {
    m_host.Settings().SetServerIp(m_pendingAddress);
    m_history.Add(m_pendingAddress);
    m_pendingTyped.clear();
    m_pendingAddress.clear();
  }
  accept();
}

void CConnectDlg::OnNewVersion() {
  m_host.Prompter().Ask("提示", "版本不是最新,是否升级", [this](bool yes) {
    if (!yes) return;
    reject();
    m_host.StartUpdater();
  });
}

// --- The application's side.

CClientSettings& AppConnectHost::Settings() { return m_app.Settings(); }
ui::Prompter& AppConnectHost::Prompter() { return m_app.Prompter(); }
std::shared_ptr<VersionWait> AppConnectHost::StartVersionCheck() {
  return m_check ? m_check->Start() : nullptr;
}
bool AppConnectHost::LoginOpen() { return m_app.Login().Running(); }
void AppConnectHost::StopLogin() { m_app.Login().Stop(std::chrono::seconds(5)); }
bool AppConnectHost::OpenLogin(const LoginTarget& target, const LoginCredentials& credentials,
                               int roomFilter) {
  return m_app.Login().Open(target, credentials, roomFilter);
}
bool AppConnectHost::ResendLogin(const LoginCredentials& credentials) {
  return m_app.Login().ResendLoginRequest(credentials);
}
void AppConnectHost::SetChairman(bool chairman) { m_app.SetLoginAsChairman(chairman); }
bool StartUpdaterIn(const std::string& folder) {
  const QString dir = QString::fromStdString(folder);
  return QProcess::startDetached(dir + "/Update", {}, dir);
}

void AppConnectHost::StartUpdater() { StartUpdaterIn(QCoreApplication::applicationDirPath().toStdString()); }
