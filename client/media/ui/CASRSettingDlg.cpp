#include "client/media/ui/CASRSettingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "client/settings/CClientSettings.h"
#include "ui/Prompter.h"

CASRSettingDlg::CASRSettingDlg(SpeechToText& speech, CClientSettings& settings, ui::Prompter& prompter,
                               QWidget* parent)
    : AsrDialog(speech, prompter, parent) {
  setObjectName("341");
  auto* grid = new QGridLayout(this);
  const auto edit = [this](const char* id, const std::string& text) {
    auto* e = new QLineEdit(QString::fromStdString(text), this);
    e->setObjectName(id);
    return e;
  };
  grid->addWidget(new QLabel("Appid", this), 0, 0);
  grid->addWidget(m_appid = edit("1266", settings.GetAppId()), 0, 1);
  grid->addWidget(new QLabel("Secret_id", this), 1, 0);
  grid->addWidget(m_secretId = edit("1267", settings.GetSecretId()), 1, 1);
  grid->addWidget(new QLabel("Secret_key", this), 2, 0);
  grid->addWidget(m_secretKey = edit("1268", settings.GetSecretKey()), 2, 1);
  m_secretKey->setEchoMode(QLineEdit::Password);
  addSharedControls(grid, 3);
  auto* note = new QLabel("实时语音转文字需要连接互联网，参数调用请联系公司的技术人员进行设置", this);
  note->setWordWrap(true);
  grid->addWidget(note, 6, 0, 1, 2);
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("2");
  grid->addWidget(cancel, 7, 1);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  // The keys go down the dialog as it reads.
  QWidget* order[] = {m_appid,     m_secretId, m_secretKey,      m_source,
                      m_subtitles, m_start,    m_openTranscript, cancel};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

QWidget* CASRSettingDlg::firstControl() const { return m_appid; }

bool CASRSettingDlg::takeCredentials(std::optional<SpeechToText::Credentials>& out) {
  SpeechToText::Credentials c{m_appid->text().toStdString(), m_secretId->text().toStdString(),
                              m_secretKey->text().toStdString()};
  if (c.appid.empty() || c.secretId.empty() || c.secretKey.empty()) {
    m_prompter.Inform("提示", kIncomplete);
    return false;
  }
  out = std::move(c);
  return true;
}
