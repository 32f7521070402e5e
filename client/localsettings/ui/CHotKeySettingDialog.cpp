#include "client/localsettings/ui/CHotKeySettingDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "client/localsettings/LocalSettingsFrame.h"
#include "client/settings/CClientSettings.h"

CHotKeySettingDialog::CHotKeySettingDialog(LocalSettingsFrame& frame, CClientSettings& settings,
                                           QWidget* parent)
    : QDialog(parent), m_frame(frame), m_settings(settings) {
  setObjectName("349");
  setWindowTitle("系统热键设置");
  auto combo = [this](int id, bool off) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::number(id));
    c->addItems({"开启", "关闭"});
    const QSignalBlocker quiet(c);
    c->setCurrentIndex(off ? 1 : 0);
    return c;
  };
  m_esc = combo(kEscCombo, m_frame.EscHotKeyOff());
  m_capture = combo(kCaptureCombo, m_frame.CaptureHotKeyOff());
  connect(m_esc, &QComboBox::currentIndexChanged, this, [this](int i) { onEsc(i); });
  connect(m_capture, &QComboBox::currentIndexChanged, this, [this](int i) { onCapture(i); });

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("ESC键：", this), 0, 0);
  grid->addWidget(new QLabel("视频全屏退出", this), 0, 1);
  grid->addWidget(m_esc, 0, 2);
  grid->addWidget(new QLabel("W键+ALT+CTL：", this), 1, 0);
  grid->addWidget(new QLabel("当前屏幕截屏", this), 1, 1);
  grid->addWidget(m_capture, 1, 2);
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
}

QComboBox* CHotKeySettingDialog::Combo(int id) const {
  if (id == kEscCombo) return m_esc;
  if (id == kCaptureCombo) return m_capture;
  return nullptr;
}

// A registration another program holds fails silently; the setting is
// written all the same.
void CHotKeySettingDialog::onEsc(int index) {
  const bool off = index == 1;
  m_frame.SetEscHotKey(!off);
  m_settings.SetIsDelHotKey1(off ? 1 : 0);
}

void CHotKeySettingDialog::onCapture(int index) {
  const bool off = index == 1;
  m_frame.SetCaptureHotKey(!off);
  m_settings.SetIsDelHotKey2(off ? 1 : 0);
}
