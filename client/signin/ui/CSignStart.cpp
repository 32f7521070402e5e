#include "client/signin/ui/CSignStart.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/signin/SignInState.h"

CSignStart::CSignStart(SignInState& state, QWidget* parent) : QWidget(parent), m_state(state) {
  setObjectName("CSignStart");
  m_oneMinute = new QRadioButton("一分钟", this);
  m_fiveMinutes = new QRadioButton("五分钟", this);
  m_fifteenMinutes = new QRadioButton("十五分钟", this);
  m_noLimit = new QRadioButton("不限时", this);
  m_content = new QLineEdit(this);
  m_manner = new QComboBox(this);
  m_hours = new QLineEdit(this);
  m_minutes = new QLineEdit(this);
  m_seconds = new QLineEdit(this);
  m_start = new QPushButton("开始签到", this);
  m_history = new QPushButton("历史记录", this);

  QFont countdown("新宋体");
  countdown.setPixelSize(16);
  for (QLineEdit* e : {m_hours, m_minutes, m_seconds}) {
    e->setReadOnly(true);
    e->setFont(countdown);
    e->setAlignment(Qt::AlignCenter);
    e->setFixedWidth(40 * logicalDpiX() / 96);
  }
  m_manner->addItem("自动签到");
  m_manner->addItem("手动签到");

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("签到时间", this), 0, 0);
  auto* radios = new QHBoxLayout;
  for (QRadioButton* r : {m_oneMinute, m_fiveMinutes, m_fifteenMinutes, m_noLimit}) radios->addWidget(r);
  grid->addLayout(radios, 0, 1);
  grid->addWidget(new QLabel("签到内容", this), 1, 0);
  grid->addWidget(m_content, 1, 1);
  grid->addWidget(new QLabel("签到方式", this), 2, 0);
  grid->addWidget(m_manner, 2, 1);
  grid->addWidget(new QLabel("倒  计  时", this), 3, 0);
  auto* clock = new QHBoxLayout;
  clock->addWidget(m_hours);
  clock->addWidget(new QLabel(":", this));
  clock->addWidget(m_minutes);
  clock->addWidget(new QLabel(":", this));
  clock->addWidget(m_seconds);
  clock->addStretch();
  grid->addLayout(clock, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_start);
  buttons->addWidget(m_history);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);

  for (QRadioButton* r : {m_oneMinute, m_fiveMinutes, m_fifteenMinutes, m_noLimit})
    connect(r, &QRadioButton::clicked, this, &CSignStart::OnRadio);
  connect(m_start, &QPushButton::clicked, this, &CSignStart::OnStart);
  connect(m_history, &QPushButton::clicked, this, &CSignStart::HistoryRequested);
  connect(&m_timer, &QTimer::timeout, this, &CSignStart::OnTimer);
  Reopened();
}

QString CSignStart::CountdownText() const {
  return m_hours->text() + " : " + m_minutes->text() + " : " + m_seconds->text();
}

void CSignStart::showCountdown(int seconds) {
  const SignInState::Countdown c = SignInState::CountdownOf(seconds);
  m_hours->setText(QString::fromStdString(c.hours));
  m_minutes->setText(QString::fromStdString(c.minutes));
  m_seconds->setText(QString::fromStdString(c.seconds));
}

void CSignStart::Reopened() {
  if (m_state.Running()) {
    m_content->setText(QString::fromStdString(m_state.ContentCopy()));
    m_timer.start(kTimerMs);
    m_start->setText("结束签到");
  } else {
    m_start->setText("开始签到");
  }
  switch (m_state.TimeLimit()) {
    case 300:
      m_fiveMinutes->setChecked(true);
      break;
    case 900:
      m_fifteenMinutes->setChecked(true);
      break;
    case SignInState::kNoLimit:
      m_noLimit->setChecked(true);
      break;
    default:
      m_oneMinute->setChecked(true);
      break;
  }
  showCountdown(m_state.TimeLimit() == SignInState::kNoLimit ? 0 : m_state.TimeLimit());
  m_manner->setCurrentIndex(m_state.Automatic() ? 0 : 1);
}

void CSignStart::OnRadio() {
  if (m_state.Running()) return;
  if (m_oneMinute->isChecked()) showCountdown(60);
  if (m_fiveMinutes->isChecked()) showCountdown(300);
  if (m_fifteenMinutes->isChecked()) showCountdown(900);
  if (m_noLimit->isChecked()) showCountdown(0);
}

void CSignStart::idlePage() {
  m_start->setText("开始签到");
  m_oneMinute->setChecked(true);
  m_manner->setCurrentIndex(0);
  showCountdown(60);
}

void CSignStart::OnStart() {
  if (!m_state.Running()) {
    std::optional<int> limit;
    if (m_oneMinute->isChecked()) limit = 60;
    if (m_fiveMinutes->isChecked()) limit = 300;
    if (m_fifteenMinutes->isChecked()) limit = 900;
    if (m_noLimit->isChecked()) limit = SignInState::kNoLimit;
    m_state.Start(m_manner->currentIndex() == 0, m_content->text().toStdString(), limit);
    if (m_state.TimeLimit() != SignInState::kNoLimit) m_timer.start(kTimerMs);
    m_start->setText("结束签到");
    return;
  }
  m_timer.stop();
  m_state.EndByHand();
  idlePage();
  m_content->clear();
}

void CSignStart::OnTimer() {
  if (m_state.TimeLimit() != SignInState::kNoLimit) showCountdown(m_state.TimeLimit() - m_state.Elapsed());
  if (!m_state.Running()) {
    m_timer.stop();
    m_state.CountdownEnded();
    idlePage();
  }
}
