// The client's small dialogs: the about box (204), the program's own
// message box (227), the thin progress bar (240), the meeting stopwatch
// (333), the go-to-page box of shared documents (184) and the box that
// waits for the approval of a waiting-room entry (361). Their bitmaps are
// not given: they stand on the style sheet's plain background.
#pragma once

#include <QDialog>
#include <QPoint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// 204: "关于", the product line and two lines about its makers.
class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
};

// 227: a box with the caption and the text given, without an icon.
class CMessageBoxEx : public QDialog {
 public:
  CMessageBoxEx();
  void SetText(const std::string& caption, const std::string& text);
  QLabel* Text() const { return m_text; }

 private:
  QLabel* m_text = nullptr;
};

// 240: a thin pop-up holding only its progress bar, on white; its owner
// moves the bar.
class CGrogDlg : public QDialog {
 public:
  explicit CGrogDlg(QWidget* parent = nullptr);
  QProgressBar* Bar() const { return m_bar; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QProgressBar* m_bar = nullptr;
};

// 333: the meeting stopwatch, a tool bar dragged by any point of it. Its
// tick (timer 1, each second) is started and stopped through `ticker`;
// without one a QTimer of its own ticks.
class CTimerControl : public QDialog {
 public:
  using Ticker = std::function<void(bool run)>;
  explicit CTimerControl(QWidget* parent = nullptr, Ticker ticker = {});

  void OnStartPause();  // 1000
  void OnReset();       // 1078
  void OnTick();        // timer 1
  int Seconds() const { return m_seconds; }
  bool Running() const { return m_running; }
  std::string Shown() const;  // "hh:mm:ss" as the fields show it

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void showSeconds(int seconds);

  Ticker m_ticker;
  QTimer* m_timer = nullptr;
  QLineEdit* m_fields[3] = {};
  QPushButton* m_startPause = nullptr;
  int m_seconds = 0;
  bool m_running = false;
  QPoint m_dragFrom;
};

// 184: "跳转到": the page number typed (decimal digits, 0 when none).
class CTurnToPageDlg : public QDialog {
 public:
  explicit CTurnToPageDlg(QWidget* parent = nullptr);
  int Page() const { return m_page; }
  QLineEdit* Edit() const { return m_edit; }

 private:
  QLineEdit* m_edit = nullptr;
  int m_page = 0;
};

// 361: "等待会议室". Admitted (1282) ends it with OK, refused (1283), "取消"
// and closing with cancel.
class CWaitingDlg : public QDialog {
 public:
  explicit CWaitingDlg(QWidget* parent = nullptr);
  void OnAdmitted();
  void OnRefused();
};
