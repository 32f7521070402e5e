// The recording player "回放录像" (template 201): plays the window's
// recording file on the sending library's recording binding, locally
// only (no packet is handed over while it plays). Timer 1 (every second)
// moves the slider and the times and starts the file again at its last
// second; moving the slider seeks; "暂停" pauses and resumes (reading
// "播放" while paused); "全屏" and a double click put the picture over the
// whole screen; ESC leaves full screen and shows the player again (33013).
// It plays when it is first shown. Closing it stops the file and, one
// second later, closes the library's file and turns its sending back on;
// then the dialog goes (the movie and music dialogs may open again). The library's stop
// (a file it cannot play) closes it with the warning about the largest
// picture it plays. Window thread.
#pragma once

#include <QDialog>
#include <QTimer>

#include "client/movies/CReelpushLib.h"

class QLabel;
class QPushButton;
class QSlider;
namespace render {
class VideoWidget;
}

namespace recording {

class RecordingFrame;

class CRecordPlayDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 1000;
  static constexpr int kCloseWaitMs = 1000;
  static constexpr const char* kTooLarge =
      "警告：系统的最大播放录像的分辨率是 "
      "2048*1152，大于这个录像的分辨率请选择其他播放软件（如暴风影音、QQ影音）";

  CRecordPlayDlg(movies::CReelpushLib& recording, RecordingFrame& frame, QWidget* parent = nullptr);
  ~CRecordPlayDlg() override;

  QPushButton* m_pause;            // 1203
  QPushButton* m_fullScreen;       // 1027
  QSlider* m_slider;               // 1019
  QLabel *m_position, *m_length;   // 1136, 1137
  render::VideoWidget* m_picture;  // 273

  void PlayRecording();
  void OnPause();
  void OnFullScreen();
  void OnTimer();
  // The library's stop (1337).
  void OnMovieStopped();
  // A message of the library, on the window thread.
  void OnLibraryMessage(movies::CReelpushLib::Message m);
  bool Paused() const { return m_paused; }
  bool FullScreen() const { return m_isFullScreen; }
  // Closed, waiting for the library's file to close.
  bool Closing() const { return m_closing; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void escape();
  // The timer stops, full screen ends, the file stops playing; once.
  void leave();
  // The library's file closed and its sending back on; once.
  void finishLibrary();

  movies::CReelpushLib& m_recording;
  RecordingFrame& m_frame;
  QWidget* m_panel;
  QTimer m_timer;      // timer 1
  QTimer m_closeWait;  // the second before the library's file closes
  bool m_isFullScreen = false;
  bool m_paused = false;
  bool m_played = false;
  bool m_closing = false;
  bool m_finished = false;
};

}  // namespace recording
