// The background-music dialog "会议背景音乐" (template 270): the chairman
// plays an MP3 file into the meeting. The sending library's packets are
// sent at once from the window thread; timer 1 (every second) moves the
// slider and the times and starts the file again when 8 seconds or less
// are left. Kept by the main window while open. Window thread.
#pragma once

#include <QDialog>
#include <QTimer>

#include "client/movies/CReelpushLib.h"

class QLabel;
class QPushButton;
class QSlider;

namespace movies {

class MovieFrame;
class MovieSession;

class CMP3PlayDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 1000;
  static constexpr int kRestartSeconds = 8;

  CMP3PlayDlg(MovieSession& session, MovieFrame& frame, QWidget* parent = nullptr);
  ~CMP3PlayDlg() override;

  QSlider* m_slider;     // 1019
  QPushButton* m_open;   // 1204
  QPushButton* m_stop;   // 1205
  QPushButton* m_pause;  // 1026
  QLabel* m_position;    // 1136
  QLabel* m_length;      // 1137
  QLabel* m_hint;        // 1135

  void OnOpenFile();
  void PlayFile(const std::string& path);
  void OnPause();
  void OnStop();
  void OnTimer();
  void OnLibraryMessage(CReelpushLib::Message m);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  MovieSession& m_session;
  MovieFrame& m_frame;
  QTimer m_timer;  // timer 1
  bool m_paused = false;
  bool m_finished = false;
};

}  // namespace movies
