#include "client/movies/ui/CMovieDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <cstdio>
#include <filesystem>

#include "client/commands/MeetingCommands.h"
#include "client/movies/MovieLink.h"
#include "client/movies/MovieSession.h"
#include "client/movies/ui/MovieFrame.h"
#include "client/movies/ui/MovieWindowBits.h"
#include "render/VideoWidget.h"
#include "ui/Prompter.h"

namespace movies {

namespace {

QLabel* Value(QWidget* parent, const char* id) {
  auto* l = new QLabel(parent);
  l->setObjectName(id);
  l->setMinimumWidth(70);
  return l;
}

}  // namespace

CMovieDlg::CMovieDlg(MovieSession& session, MovieFrame& frame, QWidget* parent)
    : QDialog(parent),
      m_session(session),
      m_frame(frame),
      m_queue(
          [&session](const MoviePacketNode& n) {
            const std::span<const uint8_t> data(n.data, static_cast<size_t>(n.length));
            if (n.video)
              session.Parameters().SendVideo(data, n.keyFrame != 0, &session.Link());
            else
              TransmitMovieAudio(&session.Link(), data, n.streamValue, static_cast<uint8_t>(n.streamByte));
          },
          [&frame](const char* line) { frame.DebugLine(line); }) {
  setObjectName("268");
  setWindowTitle("协同播放流媒体");
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 520);
  m_picture = new render::VideoWidget(this);
  m_picture->setObjectName("1206");
  m_picture->installEventFilter(new PictureKeys(
      this, [this] { OnFullScreen(); }, [this] { escape(); }));

  m_panel = new QWidget(this);
  auto* grid = new QGridLayout(m_panel);
  m_slider = new QSlider(Qt::Horizontal, m_panel);
  m_slider->setObjectName("1019");
  m_slider->setTickInterval(1);
  grid->addWidget(m_slider, 0, 0, 1, 10);
  grid->addWidget(new QLabel("播放：", m_panel), 1, 0);
  grid->addWidget(m_fileName = Value(m_panel, "1232"), 1, 1, 1, 3);
  grid->addWidget(new QLabel("目前：", m_panel), 1, 4);
  grid->addWidget(m_position = Value(m_panel, "1136"), 1, 5);
  grid->addWidget(new QLabel("总长：", m_panel), 1, 6);
  grid->addWidget(m_length = Value(m_panel, "1137"), 1, 7);
  grid->addWidget(new QLabel("传输：", m_panel), 2, 0);
  grid->addWidget(m_rate = Value(m_panel, "1250"), 2, 1);
  grid->addWidget(new QLabel("帧数：", m_panel), 2, 2);
  grid->addWidget(m_frames = Value(m_panel, "1251"), 2, 3);
  auto* buttons = new QHBoxLayout;
  for (auto [button, id, text] :
       {std::tuple{&m_play, "1202", "播放"}, std::tuple{&m_pause, "1203", "暂停"},
        std::tuple{&m_stop, "1026", "停止"}, std::tuple{&m_fullScreen, "1027", "全屏"}}) {
    *button = new QPushButton(text, m_panel);
    (*button)->setObjectName(id);
    buttons->addWidget(*button);
  }
  grid->addLayout(buttons, 2, 4, 1, 6);

  connect(m_play, &QPushButton::clicked, this, &CMovieDlg::OnPlay);
  connect(m_pause, &QPushButton::clicked, this, &CMovieDlg::OnPause);
  connect(m_stop, &QPushButton::clicked, this, &CMovieDlg::OnStop);
  connect(m_fullScreen, &QPushButton::clicked, this, &CMovieDlg::OnFullScreen);
  // Every move of the user's seeks; the timer's moves do not.
  connect(m_slider, &QSlider::actionTriggered, this,
          [this](int) { m_session.Player().SetTimePos(m_slider->sliderPosition()); });
  m_timer.setInterval(kTimerMs);
  connect(&m_timer, &QTimer::timeout, this, &CMovieDlg::OnTimer);

  m_slider->setValue(0);
  m_intervalStart = std::chrono::steady_clock::now();
  m_queue.Start();
}

CMovieDlg::~CMovieDlg() {
  // No message of the library is under way for this dialog after this.
  m_session.Player().ClearNotify();
  m_queue.Stop();
}

void CMovieDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int pictureHeight = height() * 82 / 100;
  if (!m_isFullScreen) m_picture->setGeometry(0, 0, width(), pictureHeight);
  m_panel->setGeometry(0, pictureHeight, width(), height() - pictureHeight);
}

void CMovieDlg::OnPlay() {
  if (!m_session.Link().IsChairman()) {
    m_frame.Prompter().Inform("提示", kChairmanOnly);
    return;
  }
  m_session.Player().SetIsClose(true);
  m_frame.Prompter().ChooseFile({ui::Prompter::FileChoice::Open, "打开", kFilter, "", ""},
                                [guard = QPointer<CMovieDlg>(this)](std::string path) {
                                  if (guard && !path.empty()) guard->PlayFile(path);
                                });
}

void CMovieDlg::PlayFile(const std::string& path) {
  CReelpushLib& player = m_session.Player();
  m_fileName->setText(QString::fromStdString(std::filesystem::path(path).filename().string()));
  player.SetMovieHwnd(m_picture->Surface());
  m_timer.stop();
  m_picture->Clear();
  update();
  m_slider->setValue(0);
  player.SetIsClose(false);
  player.Close();
  m_timer.start();
  player.SetIsRecordFile(false);
  player.SetSendData(true);
  m_paused = false;
  m_pause->setText("暂停");
  player.Play(path, false, PostTo(this));
}

void CMovieDlg::OnLibraryMessage(CReelpushLib::Message m) {
  CReelpushLib& player = m_session.Player();
  switch (m.id) {
    case REELPUSH_STREAMINFO:
      if (m.info.isVideo == 0)
        m_session.Parameters().StoreAudioParams(m.info);
      else
        m_session.Parameters().StoreVideoParams(m.info);
      return;
    case REELPUSH_VIDEOPACKET:
      if (!player.GetIsClose()) m_queue.QueueVideo(m.data, m.length, m.keyFrame != 0);
      return;
    case REELPUSH_AUDIOPACKET:
      if (!player.GetIsClose()) m_queue.QueueAudio(m.data, m.length, m.streamValue, m.streamByte);
      return;
    case REELPUSH_STARTED:
      if (!player.GetIsClose()) m_session.SendStarted(m.value != 0);
      return;
    case REELPUSH_STOPPED:
      CloseDialog();
      return;
    default:
      if (!m.notice.empty()) m_frame.SystemMessage(m.notice);
      return;
  }
}

void CMovieDlg::OnTimer() {
  CReelpushLib& player = m_session.Player();
  const int duration = player.GetDuration();
  const int current = player.GetCurrentTime();
  if (current == duration - 1) {
    m_slider->setValue(0);
    player.SetTimePos(0);
  }
  m_slider->setRange(0, duration);
  m_slider->setValue(current);
  m_position->setText(QString::fromStdString(meetingcommands::FormatDuration(current)));
  m_length->setText(QString::fromStdString(meetingcommands::FormatDuration(duration)));
  updateStatistics();
}

void CMovieDlg::updateStatistics() {
  const auto now = std::chrono::steady_clock::now();
  const auto seconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - m_intervalStart).count() / 1000;
  if (seconds == 0) return;
  const MovieSendQueue::Statistics s = m_queue.TakeStatistics();
  char rate[48];
  std::snprintf(rate, sizeof rate, "%.1f", s.bytes * 8 / static_cast<double>(seconds) / 1000);
  m_rate->setText(QString::fromUtf8(rate) + "kb/s");
  m_frames->setText(QString::number(s.frames) + "帧");
  m_intervalStart = now;
}

void CMovieDlg::OnPause() {
  CReelpushLib& player = m_session.Player();
  if (player.GetIsClose()) return;
  m_paused = !m_paused;
  m_pause->setText(m_paused ? "播放" : "暂停");
  player.TogglePause();
}

void CMovieDlg::OnStop() {
  update();
  m_session.Player().SetIsClose(true);
  m_slider->setValue(0);
}

void CMovieDlg::OnFullScreen() {
  if (m_isFullScreen) {
    m_frame.RestoreFullScreenVideo();
    m_isFullScreen = false;
    resizeEvent(nullptr);
  } else {
    m_frame.EnterFullScreen(m_picture);
    m_isFullScreen = true;
  }
}

void CMovieDlg::escape() {
  m_frame.ExitFullScreenLayout();
  m_frame.RestoreFullScreenVideo();
  m_isFullScreen = false;
  m_frame.PostShowMovieDialog();
}

void CMovieDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    escape();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CMovieDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Minimised, the dialog hides instead (the command shows it again).
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
  }
}

void CMovieDlg::finish() {
  if (m_finished) return;
  m_finished = true;
  // The send thread ends before anything it uses goes.
  m_queue.Stop();
  m_timer.stop();
  if (m_isFullScreen) m_frame.RestoreFullScreenVideo();
  m_session.SendStopped();
  m_session.Player().SetIsClose(true);
  m_session.Player().ClearNotify();
}

void CMovieDlg::closeEvent(QCloseEvent* event) {
  finish();
  event->accept();
  QDialog::closeEvent(event);
}

void CMovieDlg::CloseDialog() {
  finish();
  close();
}

}  // namespace movies
