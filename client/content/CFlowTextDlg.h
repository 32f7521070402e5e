// The window of a received instant notice: a narrow popup without caption,
// not topmost, that scrolls the notice on a banner and closes itself after
// the notice's duration. The main window makes one per notice (closing the
// one shown first) through its setters, then Open places and starts it.
// A received notice is outside input: Checked refuses a negative duration,
// takes one above a day as a day, and a position outside 0-2 leaves the
// window where it was made (the screen's top left); a speed factor the
// banner does not take (0, or |factor| above 10) leaves the text standing.
// The window thread's.
#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "client/core/MeetingState.h"

class CBannerStatic;

class CFlowTextDlg : public QWidget {
 public:
  static constexpr int kMaxDurationSeconds = 86'400;

  // What the window needs of the main window: the status bar's and its own
  // rectangles on the screen, and its flag that a notice is shown.
  struct Placement {
    std::function<QRect()> statusBar;
    std::function<QRect()> owner;
    std::function<void(bool shown)> setShown;
  };

  // The notice as it may be shown; nothing when it must not be.
  static std::optional<InstantNotice> Checked(const InstantNotice& notice);

  explicit CFlowTextDlg(Placement placement);
  ~CFlowTextDlg() override;

  void SetDuration(int seconds) { m_duration = seconds; }
  void SetText(const QString& text) { m_text = text; }
  void SetTextColor(uint32_t colourRef) { m_textColour = colourRef; }
  void SetBackColor(uint32_t colourRef) { m_background = colourRef; }
  void SetSpeed(int factor) { m_speed = factor; }
  void SetPosition(int position) { m_position = position; }

  // Places the window, fills the banner, starts the close timer and shows
  // the window without taking the focus.
  void Open();
  // Moves the window for position 0 (top), 1 (centred over the main
  // window) or 2 (over the status bar's right end), and sets the shown flag.
  void ApplyPosition(int position);

  CBannerStatic* Banner() const { return m_banner; }
  int DurationMs() const { return m_closeTimer.interval(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void forget();

  Placement m_placement;
  CBannerStatic* m_banner;
  QTimer m_closeTimer;
  int m_duration = 0;
  QString m_text;
  uint32_t m_background = 0;
  uint32_t m_textColour = 0;
  int m_position = 0;
  int m_speed = 0;
};
