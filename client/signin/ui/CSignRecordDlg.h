// The live list "签到记录" (page 328): the running or last sign-in's row,
// its signers and its content, redrawn every 500 ms when the sign-in
// changed. Window thread.
#pragma once

#include <QTimer>
#include <QWidget>

class QLineEdit;
class QTableWidget;
class SignInState;

class CSignRecordDlg : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 500;

  explicit CSignRecordDlg(SignInState& state, QWidget* parent = nullptr);

  QTableWidget* m_list;  // 1143
  QLineEdit* m_content;  // 1256
  QLineEdit* m_signers;  // 1254

 public slots:
  void OnTimer();

 private:
  SignInState& m_state;
  QTimer m_timer;
};
