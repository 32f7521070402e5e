#include "diz/management/pages/CSelectP2PDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "common/util/Base64.h"
#include "diz/management/pages/PageKit.h"
#include "secret/DataProtection.h"

namespace {

constexpr const char* kSection = "DIZ";

secret::DataProtection protection(const std::string& keyFile) {
  // A server keeps its key in its own folder, never in a desktop keyring.
  return secret::DataProtection("DIZ", keyFile, false);
}

}  // namespace

std::string CSelectP2PDlg::Protected(const std::string& keyFile, const std::string& plain) {
  if (plain.empty()) return {};
  auto p = protection(keyFile);
  const auto bytes = p.Protect(plain);
  return bytes ? kProtectedMark + base64::Encode(*bytes) : std::string();
}

std::string CSelectP2PDlg::Unprotected(const std::string& keyFile, const std::string& stored) {
  if (stored.rfind(kProtectedMark, 0) != 0) return stored;
  bool ok = false;
  const std::string bytes = base64::Decode(std::string_view(stored).substr(std::strlen(kProtectedMark)), &ok);
  if (!ok) return {};
  auto p = protection(keyFile);
  return p.Unprotect(bytes).value_or(std::string());
}

CSelectP2PDlg::CSelectP2PDlg(const CIniFile& settings, std::string keyFile, ui::Prompter& prompter,
                             QWidget* parent)
    : QDialog(parent), m_settings(settings), m_keyFile(std::move(keyFile)), m_prompter(prompter) {
  setObjectName("132");
  setWindowTitle("设置");
  setWindowIcon(pages::ProgramIcon());
  m_address = pages::Edit("1005");
  m_database = pages::Edit("1006");
  m_user = pages::Edit("1008");
  m_password = pages::Edit("1007", true);
  m_video = new QComboBox;
  m_video->setObjectName("1002");
  m_audio = new QComboBox;
  m_audio->setObjectName("1003");
  auto* save = pages::Button("保存", "1");
  save->setDefault(true);
  auto* cancel = pages::Button("取消", "2");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("数据库IP"), 0, 0);
  grid->addWidget(m_address, 0, 1);
  grid->addWidget(new QLabel("数据库名称"), 0, 2);
  grid->addWidget(m_database, 0, 3);
  grid->addWidget(new QLabel("用户名"), 1, 0);
  grid->addWidget(m_user, 1, 1);
  grid->addWidget(new QLabel("密码"), 1, 2);
  grid->addWidget(m_password, 1, 3);
  grid->addWidget(new QLabel("采用P2P视频"), 2, 0);
  grid->addWidget(m_video, 2, 1);
  grid->addWidget(new QLabel("采用P2P音频"), 2, 2);
  grid->addWidget(m_audio, 2, 3);
  grid->addWidget(save, 3, 1);
  grid->addWidget(cancel, 3, 3);
  connect(save, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Peer-to-peer audio always starts off, whatever the file holds.
  const std::string video = m_settings.ReadString(kSection, "isP2PVideo");
  for (QComboBox* box : {m_video, m_audio}) {
    box->addItem("否");
    box->addItem("是");
  }
  m_video->setCurrentIndex(video == "1" ? 1 : 0);
  m_audio->setCurrentIndex(0);
  m_address->setText(QString::fromStdString(m_settings.ReadString(kSection, "DBIP")));
  m_database->setText(QString::fromStdString(m_settings.ReadString(kSection, "DataBase")));
  m_user->setText(QString::fromStdString(m_settings.ReadString(kSection, "UserName")));
  m_password->setText(
      QString::fromStdString(Unprotected(m_keyFile, m_settings.ReadString(kSection, "Password"))));
}

void CSelectP2PDlg::OnOK() {
  m_settings.WriteString(kSection, "isP2PVideo", m_video->currentText() == "是" ? "1" : "0", true);
  m_settings.WriteString(kSection, "isP2PAudio", m_audio->currentText() == "是" ? "1" : "0", true);
  m_settings.WriteString(kSection, "DBIP", m_address->text().toStdString(), true);
  m_settings.WriteString(kSection, "DataBase", m_database->text().toStdString(), true);
  m_settings.WriteString(kSection, "UserName", m_user->text().toStdString(), true);
  m_settings.WriteString(kSection, "Password", Protected(m_keyFile, m_password->text().toStdString()), true);
  // What the dialog writes changes nothing while the server runs.
  m_prompter.Inform("提示", "保存的设置,需要重启才可以生效");
  accept();
}
