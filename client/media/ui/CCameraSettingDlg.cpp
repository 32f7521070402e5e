#include "client/media/ui/CCameraSettingDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <charconv>
#include <string>

#include "client/settings/CClientSettings.h"

namespace {

QComboBox* Box(QWidget* parent, const char* id, bool editable, const QStringList& items) {
  auto* box = new QComboBox(parent);
  box->setObjectName(id);
  box->setEditable(editable);
  box->addItems(items);
  return box;
}

// The leading decimal digits of `text` (0 when it starts with none).
int LeadingNumber(const QString& text) {
  const std::string s = text.trimmed().toStdString();
  int value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return value;
}

}  // namespace

CCameraSettingDlg::CCameraSettingDlg(CClientSettings& settings, std::function<void()> reopen, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_reopen(std::move(reopen)) {
  setObjectName("205");
  setWindowTitle("设置云台");
  auto* grid = new QGridLayout(this);
  m_port = Box(this, "1021", true, {"COM1", "COM2", "COM3", "COM4"});
  m_protocol = Box(this, "1036", true, {"Pelco -D 协议", "Visca 协议"});
  m_baud = Box(this, "1152", true, {"1200", "2400", "4800", "9600", "19200"});
  grid->addWidget(new QLabel("串口", this), 0, 0);
  grid->addWidget(m_port, 0, 1);
  grid->addWidget(new QLabel("波特率", this), 1, 0);
  grid->addWidget(m_baud, 1, 1);
  grid->addWidget(new QLabel("协议", this), 2, 0);
  grid->addWidget(m_protocol, 2, 1);
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("2");
  grid->addWidget(ok, 3, 0);
  grid->addWidget(cancel, 3, 1);
  connect(ok, &QPushButton::clicked, this, &CCameraSettingDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  const int port = settings.GetComPort();
  m_port->setCurrentIndex(port >= 1 && port <= 4 ? port - 1 : 0);
  m_protocol->setCurrentIndex(settings.GetPtzProtocol() != 0 ? 1 : 0);
  // The entry that begins with the rate's digits; none selected otherwise.
  const QString rate = QString::number(settings.GetComBit());
  int baud = -1;
  for (int i = 0; i < m_baud->count() && baud < 0; ++i)
    if (m_baud->itemText(i).startsWith(rate)) baud = i;
  m_baud->setCurrentIndex(baud);
  if (baud < 0) m_baud->setEditText({});
}

void CCameraSettingDlg::accept() {
  m_settings.SetComPort(m_port->currentIndex() + 1);
  m_settings.SetComBit(LeadingNumber(m_baud->currentText()));
  m_settings.SetPtzProtocol(m_protocol->currentIndex() == 1 ? 1 : 0);
  if (m_reopen) m_reopen();
  QDialog::accept();
}
