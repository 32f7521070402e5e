// A multi-colour line that scrolls sideways one pixel per tick and reports
// clicks on its pieces. The speed (-1000..1000) gives the direction, left
// for positive, and the period between ticks, |10000 / speed| ms. The tick
// is a single-shot timer the control owns, so nothing is left pending once
// the control is gone; each tick moves the pixels already drawn and paints
// only the uncovered strip. Mouse presses that hit no piece (or find no
// callback), and the other buttons, go on to the parent in its
// coordinates.
#pragma once

#include <QCursor>
#include <QTimer>
#include <functional>
#include <vector>

#include "client/controls/CMultiColorStatic.h"

class CBannerStatic : public CMultiColorStatic {
 public:
  // Called with the parent, the piece's index and the control.
  using ClickCallback = std::function<void(QWidget* parent, int piece, CBannerStatic* banner)>;

  explicit CBannerStatic(QWidget* parent = nullptr);

  // Outside -1000..1000: ignored. Non-zero: stored, the period recomputed
  // and the next tick due after it. 0: the pending tick cancelled, the
  // stored speed kept.
  void SetSpeed(int speed);
  void SetPeriod(int periodMs) { m_period = periodMs; }
  void SetScrollEnabled(bool on) { m_scrollEnabled = on; }
  void SetClickCallback(ClickCallback callback) { m_click = std::move(callback); }
  void SetHandCursor(const QCursor& cursor) { m_hand = cursor; }

  int GetPeriod() const { return m_period; }
  int GetSpeed() const { return m_speed; }
  bool GetScrollEnabled() const { return m_scrollEnabled; }
  // +1 when the speed is 0 or less, -1 otherwise.
  int GetDirection() const { return m_speed <= 0 ? 1 : -1; }

  // The x of the first piece's start, the width the last paint measured,
  // and each piece's start at that paint.
  int Offset() const { return m_offset; }
  int TextWidth() const { return m_textWidth; }
  const std::vector<int>& PieceStarts() const { return m_starts; }
  // The piece under x at the last paint; -1 for none.
  int HitTest(int x) const;
  // The pending tick: whether one is due and after how many ms.
  bool TickPending() const { return m_timer.isActive(); }
  int PendingDelayMs() const { return m_timer.interval(); }
  // One tick, as the timer runs it.
  void Tick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void recomputePeriod();

  int m_speed = 0;
  bool m_scrollEnabled = true;
  QTimer m_timer;
  int m_offset = 0;
  int m_textWidth = 0;
  int m_period = 100;
  std::vector<int> m_starts;
  QCursor m_hand{Qt::ArrowCursor};
  QCursor m_arrow{Qt::ArrowCursor};
  QPoint m_lastMouse;
  ClickCallback m_click;
};
