#include "client/movies/ui/CMP3PlayDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "client/commands/MeetingCommands.h"
#include "client/movies/MovieLink.h"
#include "client/movies/MovieSession.h"
#include "client/movies/ui/CMovieDlg.h"
#include "client/movies/ui/MovieFrame.h"
#include "client/movies/ui/MovieWindowBits.h"
#include "ui/Prompter.h"

namespace movies {

CMP3PlayDlg::CMP3PlayDlg(MovieSession& session, MovieFrame& frame, QWidget* parent)
    : QDialog(parent), m_session(session), m_frame(frame) {
  setObjectName("270");
  setWindowTitle("会议背景音乐");
  setAttribute(Qt::WA_DeleteOnClose);
  resize(420, 150);
  auto* grid = new QGridLayout(this);
  m_slider = new QSlider(Qt::Horizontal, this);
  m_slider->setObjectName("1019");
  m_slider->setTickInterval(1);
  grid->addWidget(m_slider, 0, 0, 1, 4);
  grid->addWidget(new QLabel("目前:", this), 1, 0);
  grid->addWidget(m_position = new QLabel(this), 1, 1);
  m_position->setObjectName("1136");
  grid->addWidget(new QLabel("总长:", this), 1, 2);
  grid->addWidget(m_length = new QLabel(this), 1, 3);
  m_length->setObjectName("1137");
  m_hint = new QLabel("请选择MP3文件", this);
  m_hint->setObjectName("1135");
  grid->addWidget(m_hint, 2, 0, 1, 4);
  auto* buttons = new QHBoxLayout;
  for (auto [button, id, text] :
       {std::tuple{&m_open, "1204", "打开文件"}, std::tuple{&m_stop, "1205", "停止"},
        std::tuple{&m_pause, "1026", "暂停"}}) {
    *button = new QPushButton(text, this);
    (*button)->setObjectName(id);
    buttons->addWidget(*button);
  }
  grid->addLayout(buttons, 3, 0, 1, 4);
  connect(m_open, &QPushButton::clicked, this, &CMP3PlayDlg::OnOpenFile);
  connect(m_stop, &QPushButton::clicked, this, &CMP3PlayDlg::OnStop);
  connect(m_pause, &QPushButton::clicked, this, &CMP3PlayDlg::OnPause);
  connect(m_slider, &QSlider::actionTriggered, this,
          [this](int) { m_session.Player().SetTimePos(m_slider->sliderPosition()); });
  m_timer.setInterval(kTimerMs);
  connect(&m_timer, &QTimer::timeout, this, &CMP3PlayDlg::OnTimer);
  m_slider->setValue(0);
}

CMP3PlayDlg::~CMP3PlayDlg() { m_session.Player().ClearNotify(); }

void CMP3PlayDlg::OnOpenFile() {
  if (!m_session.Link().IsChairman()) {
    m_frame.Prompter().Inform("提示", CMovieDlg::kChairmanOnly);
    return;
  }
  m_session.Player().SetIsClose(true);
  m_session.Player().Close();
  m_frame.Prompter().ChooseFile({ui::Prompter::FileChoice::Open, "打开", "mp3 (*.mp3)", "mp3", ""},
                                [guard = QPointer<CMP3PlayDlg>(this)](std::string path) {
                                  if (guard && !path.empty()) guard->PlayFile(path);
                                });
}

void CMP3PlayDlg::PlayFile(const std::string& path) {
  CReelpushLib& player = m_session.Player();
  // The hint goes out of sight; music has no picture.
  if (layout()) layout()->removeWidget(m_hint);
  m_hint->setGeometry(300, 300, 300, 300);
  player.SetMovieHwnd(nullptr);
  player.Close();
  player.SetIsClose(false);
  m_timer.stop();
  m_timer.start();
  player.SetIsRecordFile(false);
  player.SetSendData(true);
  m_paused = false;
  m_pause->setText("暂停");
  player.Play(path, true, PostTo(this));
}

void CMP3PlayDlg::OnLibraryMessage(CReelpushLib::Message m) {
  CReelpushLib& player = m_session.Player();
  switch (m.id) {
    case REELPUSH_STREAMINFO:
      if (m.info.isVideo == 0)
        m_session.Parameters().StoreAudioParams(m.info);
      else
        m_session.Parameters().StoreVideoParams(m.info);
      return;
    case REELPUSH_VIDEOPACKET:
      if (!player.GetIsClose() && m.length >= 0 && m.length <= MOVIE_VIDEO_PACKET_MAX &&
          m.data.size() == static_cast<size_t>(m.length))
        m_session.Parameters().SendVideo(m.data, m.keyFrame != 0, &m_session.Link());
      return;
    case REELPUSH_AUDIOPACKET:
      if (!player.GetIsClose() && m.length >= 0 && m.length <= MOVIE_AUDIO_PACKET_MAX &&
          m.data.size() == static_cast<size_t>(m.length))
        TransmitMovieAudio(&m_session.Link(), m.data, m.streamValue, m.streamByte);
      return;
    case REELPUSH_STARTED:
      if (!player.GetIsClose()) m_session.SendStarted(m.value != 0);
      return;
    case REELPUSH_STOPPED:
      return;
    default:
      if (!m.notice.empty()) m_frame.SystemMessage(m.notice);
      return;
  }
}

void CMP3PlayDlg::OnTimer() {
  CReelpushLib& player = m_session.Player();
  const int duration = player.GetDuration();
  const int current = player.GetCurrentTime();
  m_slider->setRange(0, duration);
  m_slider->setValue(current);
  if (duration - current <= kRestartSeconds) player.SetTimePos(0);
  m_position->setText(QString::fromStdString(meetingcommands::FormatDuration(current)));
  m_length->setText(QString::fromStdString(meetingcommands::FormatDuration(duration)));
}

void CMP3PlayDlg::OnPause() {
  CReelpushLib& player = m_session.Player();
  if (player.GetIsClose()) return;
  m_paused = !m_paused;
  m_pause->setText(m_paused ? "播放" : "暂停");
  player.TogglePause();
}

void CMP3PlayDlg::OnStop() {
  m_session.Player().SetIsClose(true);
  m_session.Player().Close();
  m_slider->setValue(0);
}

void CMP3PlayDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
  }
}

void CMP3PlayDlg::closeEvent(QCloseEvent* event) {
  if (!m_finished) {
    m_finished = true;
    m_timer.stop();
    m_session.SendStopped();
    m_session.Player().SetIsClose(true);
    m_session.Player().ClearNotify();
  }
  event->accept();
  QDialog::closeEvent(event);
}

}  // namespace movies
