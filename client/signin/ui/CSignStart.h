// The start page "会议签到" (page 325) of the sign-in dialog: the time limit
// (radio buttons), the content, the manner (automatic or asked), the
// count-down in hours, minutes and seconds, and the button that starts and
// ends the sign-in. Its timer (every second while a limited sign-in runs)
// shows the time left and notices the count-down's end. Window thread.
#pragma once

#include <QTimer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SignInState;

class CSignStart : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 1000;

  explicit CSignStart(SignInState& state, QWidget* parent = nullptr);

  QRadioButton* m_oneMinute;       // 1185 "一分钟"
  QRadioButton* m_fiveMinutes;     // 1186 "五分钟"
  QRadioButton* m_fifteenMinutes;  // 1187 "十五分钟"
  QRadioButton* m_noLimit;         // 1188 "不限时"
  QLineEdit* m_content;            // 1255
  QComboBox* m_manner;             // 1252 "自动签到", "手动签到"
  QLineEdit* m_hours;              // 1260
  QLineEdit* m_minutes;            // 1003
  QLineEdit* m_seconds;            // 1002
  QPushButton* m_start;            // 1253 "开始签到" / "结束签到"
  QPushButton* m_history;          // 1261 "历史记录"

  bool TimerRunning() const { return m_timer.isActive(); }
  // "00 : 01 : 00" as the three edits show it.
  QString CountdownText() const;

 signals:
  void HistoryRequested();

 public slots:
  void OnStart();
  void OnTimer();
  void OnRadio();
  // What the page shows when it is opened.
  void Reopened();

 private:
  void showCountdown(int seconds);
  void idlePage();

  SignInState& m_state;
  QTimer m_timer;
};
