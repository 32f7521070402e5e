#include "client/media/ui/CRecordPlayDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "client/commands/MeetingCommands.h"
#include "client/media/ui/RecordingFrame.h"
#include "client/movies/ui/MovieWindowBits.h"
#include "render/VideoWidget.h"
#include "ui/Prompter.h"

namespace recording {

CRecordPlayDlg::CRecordPlayDlg(movies::CReelpushLib& recording, RecordingFrame& frame, QWidget* parent)
    : QDialog(parent), m_recording(recording), m_frame(frame) {
  setObjectName("201");
  setWindowTitle("回放录像");
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 520);
  m_picture = new render::VideoWidget(this);
  m_picture->setObjectName("273");
  m_picture->installEventFilter(new movies::PictureKeys(
      this, [this] { OnFullScreen(); }, [this] { escape(); }));

  m_panel = new QWidget(this);
  auto* grid = new QGridLayout(m_panel);
  m_slider = new QSlider(Qt::Horizontal, m_panel);
  m_slider->setObjectName("1019");
  m_slider->setTickInterval(1);
  grid->addWidget(m_slider, 0, 0, 1, 8);
  m_position = new QLabel(m_panel);
  m_position->setObjectName("1136");
  m_position->setMinimumWidth(70);
  m_length = new QLabel(m_panel);
  m_length->setObjectName("1137");
  m_length->setMinimumWidth(70);
  grid->addWidget(new QLabel("目前：", m_panel), 1, 0);
  grid->addWidget(m_position, 1, 1);
  grid->addWidget(new QLabel("总长：", m_panel), 1, 2);
  grid->addWidget(m_length, 1, 3);
  m_pause = new QPushButton("暂停", m_panel);
  m_pause->setObjectName("1203");
  m_fullScreen = new QPushButton("全屏", m_panel);
  m_fullScreen->setObjectName("1027");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_pause);
  buttons->addWidget(m_fullScreen);
  grid->addLayout(buttons, 1, 4, 1, 4);

  connect(m_pause, &QPushButton::clicked, this, &CRecordPlayDlg::OnPause);
  connect(m_fullScreen, &QPushButton::clicked, this, &CRecordPlayDlg::OnFullScreen);
  // Every move of the user's seeks; the timer's moves do not.
  connect(m_slider, &QSlider::actionTriggered, this,
          [this](int) { m_recording.SetTimePos(m_slider->sliderPosition()); });
  m_timer.setInterval(kTimerMs);
  connect(&m_timer, &QTimer::timeout, this, &CRecordPlayDlg::OnTimer);
  m_closeWait.setSingleShot(true);
  m_closeWait.setTimerType(Qt::PreciseTimer);
  m_closeWait.setInterval(kCloseWaitMs);
  connect(&m_closeWait, &QTimer::timeout, this, [this] {
    finishLibrary();
    deleteLater();
  });
  m_slider->setValue(0);
}

CRecordPlayDlg::~CRecordPlayDlg() {
  // Gone before its second was up (the window's end): the library is put
  // back now. The window may be going too: nothing of it is called here.
  m_recording.ClearNotify();
  m_recording.SetIsClose(true);
  finishLibrary();
}

void CRecordPlayDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shown again in its last second (33013), it stays hidden: it goes.
  if (m_closing)
    QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
  else if (!m_played)
    PlayRecording();
}

void CRecordPlayDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int pictureHeight = height() * 85 / 100;
  if (!m_isFullScreen) m_picture->setGeometry(0, 0, width(), pictureHeight);
  m_panel->setGeometry(0, pictureHeight, width(), height() - pictureHeight);
}

void CRecordPlayDlg::PlayRecording() {
  m_played = true;
  m_recording.SetMovieHwnd(m_picture->Surface());
  m_timer.stop();
  m_picture->Clear();
  update();
  // Played here only: nothing is handed over to be sent.
  m_recording.SetSendData(false);
  m_recording.SetIsClose(true);
  m_recording.Close();
  m_recording.SetIsClose(false);
  m_timer.start();
  m_recording.SetIsRecordFile(true);
  m_paused = false;
  m_pause->setText("暂停");
  m_recording.Play(m_frame.PlaybackFile(), false, movies::PostTo(this));
}

void CRecordPlayDlg::OnLibraryMessage(movies::CReelpushLib::Message m) {
  if (m_closing) return;
  if (m.id == REELPUSH_STOPPED) return OnMovieStopped();
  // Packets and parameters are not this player's business.
  if (m.id == 0 && !m.notice.empty()) m_frame.PostSystemMessage(m.notice);
}

void CRecordPlayDlg::OnTimer() {
  const int duration = m_recording.GetDuration();
  const int current = m_recording.GetCurrentTime();
  if (current == duration - 1) {
    m_slider->setValue(0);
    m_recording.SetTimePos(0);
  }
  m_slider->setRange(0, duration);
  m_slider->setValue(current);
  m_position->setText(QString::fromStdString(meetingcommands::FormatDuration(current)));
  m_length->setText(QString::fromStdString(meetingcommands::FormatDuration(duration)));
}

void CRecordPlayDlg::OnPause() {
  if (m_recording.GetIsClose()) return;
  m_paused = !m_paused;
  m_pause->setText(m_paused ? "播放" : "暂停");
  m_recording.TogglePause();
}

void CRecordPlayDlg::OnFullScreen() {
  if (m_isFullScreen) {
    m_frame.RestoreFullScreenVideo();
    m_isFullScreen = false;
    resizeEvent(nullptr);
  } else {
    m_frame.EnterFullScreen(m_picture);
    m_isFullScreen = true;
  }
}

void CRecordPlayDlg::escape() {
  m_frame.ExitFullScreenLayout();
  m_frame.RestoreFullScreenVideo();
  if (m_isFullScreen) {
    m_isFullScreen = false;
    resizeEvent(nullptr);
  }
  m_frame.PostShowPlayback();
}

void CRecordPlayDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    escape();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ESC is taken above; a reject that reaches the dialog otherwise closes it.
void CRecordPlayDlg::reject() { close(); }

void CRecordPlayDlg::OnMovieStopped() {
  if (m_closing) return;
  // Closed at once, the library's sending on again.
  leave();
  m_recording.Close();
  finishLibrary();
  hide();
  m_frame.Prompter().Inform("重要提示", kTooLarge);
  deleteLater();
}

void CRecordPlayDlg::leave() {
  if (m_closing) return;
  m_closing = true;
  m_timer.stop();
  if (m_isFullScreen) {
    m_frame.RestoreFullScreenVideo();
    m_isFullScreen = false;
  }
  m_recording.ClearNotify();
  m_recording.SetIsClose(true);
}

void CRecordPlayDlg::finishLibrary() {
  if (m_finished) return;
  m_finished = true;
  m_closeWait.stop();
  m_recording.Close();
  m_recording.SetIsRecordFile(false);
  m_recording.SetSendData(true);
}

void CRecordPlayDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (m_closing) return;
  // The file stops now; the library's file closes a second later, and then
  // the dialog goes (and with it the window's reference).
  leave();
  hide();
  m_closeWait.start();
}

}  // namespace recording
