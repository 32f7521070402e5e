// The floating bar of the own screen sharing: always on top, never taking
// the focus, with a status line, "屏幕设置", "注释工具" and "停止共享". It
// docks to the top, left or right edge of the primary display while it is
// dragged (it moves itself, so it knows the place it is dragged to) and
// slides out of sight there, leaving a 3-pixel strip, until the pointer
// comes back.
//
// Threads: the window thread only.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "client/screen/ShareBarDocking.h"

class QLineEdit;
class QPushButton;
class QTimer;

// What the bar asks of the main window.
class ShareBarHost {
 public:
  virtual ~ShareBarHost() = default;
  // A top-most question (Yes, No; title "提示") owned by the main window.
  virtual void Ask(const std::string& question, std::function<void(bool yes)> answer) = 0;
  // The own screen off for everyone, the system message, the tray icon
  // away and the main window shown maximised.
  virtual void StopOwnSharing() = 0;
  // The sharing-source dialog opened modally over `parent`; `done` gets
  // whether it closed with OK.
  virtual void RunScreenSource(QWidget* parent, std::function<void(bool ok)> done) = 0;
  // The sharer's target window (0: none).
  virtual uint32_t TargetWindow() = 0;
  virtual void MinimiseMainWindow() = 0;
  // Restored when minimised, raised and given the focus (when it still
  // exists).
  virtual void ActivateWindow(uint32_t window) = 0;
  virtual bool AnnotationToolOpen() = 0;
  virtual void OpenAnnotationTool() = 0;
  virtual void CloseAnnotationTool() = 0;
};

class CScreenLittleDlg : public QWidget {
 public:
  static constexpr int kWidth = 420, kHeight = 28;
  static constexpr int kSlideTimerId = 275;
  static constexpr int kFirstHideMs = 5000, kWatchMs = 50, kSlidePauseMs = 5;

  // `dock` is the side the program keeps across bars.
  CScreenLittleDlg(ShareBarHost& host, sharebar::Side& dock, QWidget* parent = nullptr);
  ~CScreenLittleDlg() override;

  // Placed at the top centre of the primary display and docked there; the
  // slide timer starts.
  void Start();
  void SetStatusText(const std::string& text);
  std::string StatusText() const;

  // The buttons' commands.
  void OnStopSharing();
  void OnScreenSettings();
  void OnAnnotationTool();

  // Slide timer: with the pointer (global) outside the bar it slides out.
  void OnSlideTimer(QPoint pointer);
  void SlideOut();
  void SlideIn();
  // A drag proposes the bar's top-left corner at `proposed` with the
  // pointer at `pointer`; the bar docks and moves.
  void MoveBy(QPoint proposed, QPoint pointer);

  sharebar::Side Dock() const { return m_dock; }
  QTimer* SlideTimer() const { return m_timer; }
  int DisplayWidth() const { return m_screenWidth; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  sharebar::Box box() const;
  void slide(const std::optional<sharebar::Slide>& s);

  ShareBarHost& m_host;
  sharebar::Side& m_dock;
  int m_screenWidth = 0, m_screenHeight = 0;
  QLineEdit* m_status = nullptr;
  QPushButton* m_settings = nullptr;
  QPushButton* m_annotation = nullptr;
  QPushButton* m_stop = nullptr;
  QTimer* m_timer = nullptr;
  std::optional<QPoint> m_dragOffset;
};
