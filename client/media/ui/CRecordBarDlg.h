// The recording bar (template 336, no caption): "正在录制" with the time the
// recording has run as hours:minutes:seconds (the hours not limited to two
// digits), counted every second from calendar time, and the stop button,
// which stops the screen recording and then the local one (each after its
// question) and closes the bar once neither records. The picture button in
// front does nothing. Dragging any part of the bar moves it. Made once and
// shown by the window, which restarts the clock. Window thread.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace recording {

class RecordingFrame;

class CRecordBarDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 1000;
  // Calendar time in seconds.
  using Clock = std::function<int64_t()>;

  // `clock`: time(nullptr) when empty.
  explicit CRecordBarDlg(RecordingFrame& frame, QWidget* parent = nullptr, Clock clock = {});

  // "%02d:%02d:%02d" of hours, minutes and seconds; a clock set back
  // shows 00:00:00.
  static std::string FormatElapsed(int64_t seconds);

  QPushButton* m_picture;  // 1000
  QLabel* m_clock;         // 1269
  QPushButton* m_stop;     // 1078

  void RestartClock();
  // Hidden (the window calls it when no recording remains).
  void Close();
  void OnStop();
  void OnTimer();
  bool TimerActive() const { return m_timer.isActive(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void closeWhenIdle();

  RecordingFrame& m_frame;
  Clock m_now;
  int64_t m_clockStart = 0;
  QTimer m_timer;  // timer 1
  bool m_dragging = false;
  QPoint m_grab;  // the pressed point from the bar's corner
};

}  // namespace recording
