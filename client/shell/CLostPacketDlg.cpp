#include "client/shell/CLostPacketDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
struct Row {
  int id;
  const char* label;
};
constexpr Row kRows[] = {{1253, "视频传输总的数据包:"}, {1254, "视频传输中的丢包数:"},
                         {1255, "视频处理中的丢包数:"}, {1252, "视频数据传输丢包率:"},
                         {1256, "视频数据播放失败率:"}, {1257, "音频数据播放失败率:"}};
}  // namespace

CLostPacketDlg::CLostPacketDlg(ReceiveStatistics& stats, QWidget* parent) : QDialog(parent), m_stats(stats) {
  setObjectName("320");
  setWindowTitle("数据传输率统计（接收）");
  auto* grid = new QGridLayout;
  for (size_t i = 0; i < std::size(kRows); ++i) {
    grid->addWidget(new QLabel(kRows[i].label, this), static_cast<int>(i), 0);
    m_figures[i] = new QLabel(ReceiveStatistics::kCounting, this);
    m_figures[i]->setObjectName(QString::number(kRows[i].id));
    grid->addWidget(m_figures[i], static_cast<int>(i), 1);
  }
  auto* note = new QLabel(
      "只统计接收的视频数据，统计的数据会30秒重新刷新一次，统计时请关闭视频轮巡，该功能会引起统计偏差", this);
  note->setWordWrap(true);
  m_countdown = new QLabel(this);
  m_countdown->setObjectName("1258");
  auto* countdown = new QHBoxLayout;
  countdown->addWidget(new QLabel(" 倒计时", this));
  countdown->addWidget(m_countdown);
  countdown->addWidget(new QLabel("秒", this));
  countdown->addStretch();
  auto* ok = new QPushButton("确定", this);
  auto* cancel = new QPushButton("取消", this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(note);
  layout->addLayout(countdown);
  layout->addLayout(buttons);

  m_stats.Start();
  m_countdown->setText(QString::number(m_stats.Countdown()));
  m_timer = new QTimer(this);
  m_timer->setInterval(1000);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTick(); });
  m_timer->start();
}

void CLostPacketDlg::OnTick() {
  if (const auto f = m_stats.Tick()) {
    const std::string* values[] = {&f->received,      &f->lostInTransfer,   &f->lostInProcessing,
                                   &f->videoLossRate, &f->videoFailureRate, &f->audioFailureRate};
    for (size_t i = 0; i < std::size(values); ++i) m_figures[i]->setText(QString::fromStdString(*values[i]));
  }
  m_countdown->setText(QString::number(m_stats.Countdown()));
}

QString CLostPacketDlg::Figure(int controlId) const {
  for (size_t i = 0; i < std::size(kRows); ++i)
    if (kRows[i].id == controlId) return m_figures[i]->text();
  return {};
}
