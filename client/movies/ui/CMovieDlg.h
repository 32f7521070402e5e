// The movie dialog "协同播放流媒体" (template 268): the chairman plays a
// movie file here, sees it in picture 1206 and sends it to the members who
// join. The sending library's packets reach the window thread and wait in
// the send queue, whose thread sends them; timer 1 (every second) moves
// the slider and the times, starts the file again at its last second and
// shows the sending rate and frames. Kept by the main window while open;
// closing it (or the library's stop, or the shut-down) stops the send
// thread before the dialog goes, and tells the room the movie stopped.
// Window thread.
#pragma once

#include <QDialog>
#include <QTimer>
#include <chrono>
#include <memory>

#include "client/movies/CReelpushLib.h"
#include "client/movies/MovieSendQueue.h"

class QLabel;
class QPushButton;
class QSlider;
namespace render {
class VideoWidget;
}

namespace movies {

class MovieFrame;
class MovieSession;

class CMovieDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 1000;
  static constexpr const char* kFilter =
      "All Files (*);;rmvb (*.rmvb);;mp4 (*.mp4);;wmv (*.wmv);;avi (*.avi);;flv (*.flv);;asf (*.asf)";
  static constexpr const char* kChairmanOnly = "只有主席才有该权限";

  CMovieDlg(MovieSession& session, MovieFrame& frame, QWidget* parent = nullptr);
  ~CMovieDlg() override;

  QSlider* m_slider;                                               // 1019
  QPushButton* m_play;                                             // 1202
  QPushButton* m_pause;                                            // 1203
  QPushButton* m_stop;                                             // 1026
  QPushButton* m_fullScreen;                                       // 1027
  render::VideoWidget* m_picture;                                  // 1206
  QLabel *m_fileName, *m_position, *m_length, *m_rate, *m_frames;  // 1232, 1136, 1137, 1250, 1251

  void OnPlay();
  // Plays `path` as a chosen file (the file dialog's answer).
  void PlayFile(const std::string& path);
  void OnPause();
  void OnStop();
  void OnFullScreen();
  void OnTimer();
  // The library's stop, and the shut-down: the dialog goes.
  void CloseDialog();
  // A message of the sending library, on the window thread.
  void OnLibraryMessage(CReelpushLib::Message m);
  MovieSendQueue& Queue() { return m_queue; }
  bool SendThreadRunning() const { return m_queue.Running(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void updateStatistics();
  void escape();
  // The send thread stopped, the room told, the library closed; once.
  void finish();

  MovieSession& m_session;
  MovieFrame& m_frame;
  MovieSendQueue m_queue;
  QWidget* m_panel;
  QTimer m_timer;  // timer 1
  bool m_isFullScreen = false;
  bool m_paused = false;
  bool m_finished = false;
  std::chrono::steady_clock::time_point m_intervalStart;
};

}  // namespace movies
