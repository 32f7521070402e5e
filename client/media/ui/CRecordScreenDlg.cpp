#include "client/media/ui/CRecordScreenDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include "client/media/ui/RecordingFrame.h"

namespace recording {

CRecordScreenDlg::CRecordScreenDlg(RecordingFrame& frame, QWidget* parent) : QDialog(parent), m_frame(frame) {
  setObjectName("242");
  setWindowTitle("全屏录制");
  auto* grid = new QGridLayout(this);
  m_frameRate = new QComboBox(this);
  m_frameRate->setObjectName("1021");
  for (int fps = 10; fps <= 12; ++fps) m_frameRate->addItem(QString::number(fps));
  m_frameRate->setCurrentText("10");
  m_bitRate = new QComboBox(this);
  m_bitRate->setObjectName("1036");
  for (int kbps = 100; kbps <= 800; kbps += 100) m_bitRate->addItem(QString::number(kbps));
  m_bitRate->setCurrentText("600");
  grid->addWidget(new QLabel("帧数", this), 0, 0);
  grid->addWidget(m_frameRate, 0, 1);
  grid->addWidget(new QLabel("帧/s", this), 0, 2);
  grid->addWidget(new QLabel("传输率", this), 1, 0);
  grid->addWidget(m_bitRate, 1, 1);
  grid->addWidget(new QLabel("kb/s", this), 1, 2);
  m_record = new QPushButton("录制", this);
  m_record->setObjectName("1000");
  m_stop = new QPushButton("停止", this);
  m_stop->setObjectName("1078");
  grid->addWidget(m_record, 2, 0, 1, 2);
  grid->addWidget(m_stop, 2, 2);
  connect(m_record, &QPushButton::clicked, this, &CRecordScreenDlg::OnRecord);
  // "停止" has no action: a running recording stops through "录制", the
  // bar or 32997.
}

void CRecordScreenDlg::OnRecord() {
  if (m_starting) return;
  if (m_frame.ScreenRecording()) {
    m_frame.EndScreenRecording();
    close();
    return;
  }
  // The combos hold only their own items.
  const int fps = m_frameRate->currentText().toInt();
  const int bitsPerSecond = m_bitRate->currentText().toInt() * 1000;
  m_starting = true;
  RecordingFrame& frame = m_frame;  // outlives the dialog
  frame.StartScreenRecording(fps, bitsPerSecond,
                             [&frame, guard = QPointer<CRecordScreenDlg>(this)](bool started) {
                               if (started) {
                                 frame.PostSystemMessage("开始录制屏幕视频");
                                 frame.ShowRecordBar();
                               }
                               if (!guard) return;
                               guard->m_starting = false;
                               guard->close();
                             });
}

void CRecordScreenDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
  }
}

}  // namespace recording
