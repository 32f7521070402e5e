#include "client/media/ui/CRecordBarDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <cstdio>
#include <ctime>

#include "client/media/ui/RecordingFrame.h"

namespace recording {

namespace {

// The bar's two pictures, drawn: a red dot (recording) and a stop square.
QIcon Picture(bool stop) {
  QPixmap pixmap(18, 18);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (stop) {
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(3, 3, 12, 12);
  } else {
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(2, 2, 14, 14);
  }
  return QIcon(pixmap);
}

}  // namespace

CRecordBarDlg::CRecordBarDlg(RecordingFrame& frame, QWidget* parent, Clock clock)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_frame(frame),
      m_now(clock ? std::move(clock) : Clock([] { return static_cast<int64_t>(std::time(nullptr)); })) {
  setObjectName("336");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 6, 4);
  m_picture = new QPushButton(this);
  m_picture->setObjectName("1000");
  m_picture->setIcon(Picture(false));
  m_picture->setFlat(true);
  auto* text = new QLabel("正在录制", this);
  m_clock = new QLabel(QString::fromStdString(FormatElapsed(0)), this);
  m_clock->setObjectName("1269");
  m_stop = new QPushButton(this);
  m_stop->setObjectName("1078");
  m_stop->setIcon(Picture(true));
  m_stop->setToolTip("停止录制");
  for (QWidget* w : {static_cast<QWidget*>(m_picture), static_cast<QWidget*>(text),
                     static_cast<QWidget*>(m_clock), static_cast<QWidget*>(m_stop)})
    row->addWidget(w);
  // The picture button has no action.
  connect(m_stop, &QPushButton::clicked, this, &CRecordBarDlg::OnStop);
  m_timer.setInterval(kTimerMs);
  connect(&m_timer, &QTimer::timeout, this, &CRecordBarDlg::OnTimer);
  m_clockStart = m_now();
  m_timer.start();
}

std::string CRecordBarDlg::FormatElapsed(int64_t d) {
  if (d < 0) d = 0;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(d / 3600),
                static_cast<long long>(d / 60 - (d / 3600) * 60), static_cast<long long>(d - (d / 60) * 60));
  return text;
}

void CRecordBarDlg::RestartClock() {
  m_timer.stop();
  m_clockStart = m_now();
  m_clock->setText(QString::fromStdString(FormatElapsed(0)));
  m_timer.start();
}

void CRecordBarDlg::OnTimer() {
  m_clock->setText(QString::fromStdString(FormatElapsed(m_now() - m_clockStart)));
}

void CRecordBarDlg::Close() { reject(); }

void CRecordBarDlg::OnStop() {
  QPointer<CRecordBarDlg> guard(this);
  RecordingFrame& frame = m_frame;
  auto local = [guard, &frame] {
    if (!guard) return;
    if (frame.LocalRecording())
      frame.StopLocalRecording([guard] {
        if (guard) guard->closeWhenIdle();
      });
    else
      guard->closeWhenIdle();
  };
  if (frame.ScreenRecording())
    frame.StopScreenRecording(local);
  else
    local();
}

void CRecordBarDlg::closeWhenIdle() {
  if (!m_frame.ScreenRecording() && !m_frame.LocalRecording()) Close();
}

// The whole bar is its caption: pressed anywhere but on a button, it moves
// with the mouse.
void CRecordBarDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    m_dragging = true;
    m_grab = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
    return;
  }
  QDialog::mousePressEvent(event);
}

void CRecordBarDlg::mouseMoveEvent(QMouseEvent* event) {
  if (m_dragging && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - m_grab);
    event->accept();
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void CRecordBarDlg::mouseReleaseEvent(QMouseEvent* event) {
  m_dragging = false;
  QDialog::mouseReleaseEvent(event);
}

}  // namespace recording
