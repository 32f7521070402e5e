#include "client/shell/CSmallDialogs.h"

#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "client/shell/rules/RoomRules.h"

namespace {

QPushButton* Button(const char* text, const char* id, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(id);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// --- CAboutDlg -----------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("204");
  setWindowTitle("关于");
  auto* group = new QGroupBox(this);
  auto* lines = new QVBoxLayout(group);
  auto* product = new QLabel("Tandora多媒体视频会议系统", group);
  QFont big = product->font();
  big.setPointSizeF(big.pointSizeF() * 1.3);
  big.setBold(true);
  product->setFont(big);
  lines->addWidget(product);
  lines->addWidget(new QLabel("由 Tandora 开发组编写与维护", group));
  lines->addWidget(new QLabel("本软件受著作权法保护，使用须遵守其许可条款", group));
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = Button("取消", "2", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CAboutDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred on its owner, or on the screen without one.
  const QRect over = parentWidget() ? parentWidget()->window()->frameGeometry()
                     : screen()     ? screen()->availableGeometry()
                                    : QRect();
  if (over.isValid()) move(over.center() - rect().center());
}

// --- CMessageBoxEx -------------------------------------------------------------

CMessageBoxEx::CMessageBoxEx() : QDialog(nullptr) {
  setObjectName("227");
  m_text = new QLabel(this);
  m_text->setObjectName("1150");
  m_text->setTextFormat(Qt::PlainText);  // a text from the network stays text
  m_text->setWordWrap(true);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  setMinimumWidth(240);
}

void CMessageBoxEx::SetText(const std::string& caption, const std::string& text) {
  setWindowTitle(QString::fromStdString(caption));
  m_text->setText(QString::fromStdString(text));
}

// --- CGrogDlg ------------------------------------------------------------------

CGrogDlg::CGrogDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName("240");
  m_bar = new QProgressBar(this);
  m_bar->setObjectName("1134");
  m_bar->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_bar);
  resize(300, 18);
}

void CGrogDlg::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::white); }

// --- CTimerControl -------------------------------------------------------------

CTimerControl::CTimerControl(QWidget* parent, Ticker ticker)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint), m_ticker(std::move(ticker)) {
  setObjectName("333");
  if (!m_ticker) {
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTick(); });
    m_ticker = [this](bool run) {
      if (run)
        m_timer->start();
      else
        m_timer->stop();
    };
  }
  QFont font("新宋体");
  font.setPixelSize(16);
  font.setWeight(QFont::Normal);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  const char* ids[3] = {"1260", "1003", "1002"};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) layout->addWidget(new QLabel(":", this));
    m_fields[i] = new QLineEdit(this);
    m_fields[i]->setObjectName(ids[i]);
    m_fields[i]->setFont(font);
    m_fields[i]->setReadOnly(true);
    m_fields[i]->setAlignment(Qt::AlignCenter);
    m_fields[i]->setFixedWidth(34);
    layout->addWidget(m_fields[i]);
  }
  m_startPause = Button("开始", "1000", this);
  auto* reset = Button("清零", "1078", this);
  auto* hide = Button("隐藏", "1026", this);
  layout->addWidget(m_startPause);
  layout->addWidget(reset);
  layout->addWidget(hide);
  connect(m_startPause, &QPushButton::clicked, this, [this] { OnStartPause(); });
  connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
  connect(hide, &QPushButton::clicked, this, [this] { QDialog::hide(); });
  showSeconds(0);
}

void CTimerControl::showSeconds(int seconds) {
  const auto fields = roomrules::StopwatchFields(seconds);
  for (int i = 0; i < 3; ++i) m_fields[i]->setText(QString::fromStdString(fields[static_cast<size_t>(i)]));
}

void CTimerControl::OnStartPause() {
  m_running = !m_running;
  m_startPause->setText(m_running ? "暂停" : "开始");
  m_ticker(m_running);
}

void CTimerControl::OnReset() {
  m_seconds = 0;
  showSeconds(0);  // a running stopwatch runs on from zero
}

void CTimerControl::OnTick() {
  if (!m_running) return;
  ++m_seconds;
  showSeconds(m_seconds);
}

std::string CTimerControl::Shown() const {
  return (m_fields[0]->text() + ":" + m_fields[1]->text() + ":" + m_fields[2]->text()).toStdString();
}

void CTimerControl::mousePressEvent(QMouseEvent* event) {
  // The whole bar is its caption: a press anywhere starts a drag.
  if (event->button() == Qt::LeftButton)
    m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
  QDialog::mousePressEvent(event);
}

void CTimerControl::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - m_dragFrom);
  QDialog::mouseMoveEvent(event);
}

// --- CTurnToPageDlg ------------------------------------------------------------

CTurnToPageDlg::CTurnToPageDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("184");
  setWindowTitle("跳转到");
  m_edit = new QLineEdit(this);
  m_edit->setObjectName("1001");
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("1000");
  ok->setDefault(true);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(new QLabel("跳转到第", this));
  layout->addWidget(m_edit);
  layout->addWidget(new QLabel("页", this));
  layout->addWidget(ok);
  connect(ok, &QPushButton::clicked, this, [this] {
    m_page = roomrules::LeadingNumber(m_edit->text().toStdString());
    accept();
  });
}

// --- CWaitingDlg ---------------------------------------------------------------

CWaitingDlg::CWaitingDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("361");
  setWindowTitle("等待会议室");
  auto* text = new QLabel("正在等待主席进行审批", this);
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("1");
  ok->hide();
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CWaitingDlg::OnAdmitted() { accept(); }
void CWaitingDlg::OnRefused() { reject(); }
