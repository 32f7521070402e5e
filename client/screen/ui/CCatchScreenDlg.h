// The region capture tool: the whole screen frozen as the tool opens,
// painted by a top-most window over the screen, a rectangle picked on it
// with a tracker (drawn with the left button, moved and resized by its
// inside handles, nudged by the arrow keys), and that rectangle of the
// frozen picture sent into the meeting as the shared page image by a
// double click inside it. An information box in a screen corner shows the
// colour under the pointer and what the buttons do, and jumps to the other
// corner when the pointer reaches it; while the button is held a small box
// beside the pointer shows the selection's corner, its size and the
// pointer. ESC and a right click drop the selection, or end the tool when
// there is none; Enter does nothing.
//
// Threads: the window thread only. The host's `send` must hand the picture
// to another thread (sending waits for the connection's queue).
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "desktop/Picture.h"

class RegionCaptureTarget;

namespace regioncapture {

// A tracker rectangle as edges (right and bottom exclusive), kept as
// tracked: a handle pulled past the opposite edge leaves it inverted until
// it is used.
struct Edges {
  int left = -1, top = -1, right = -1, bottom = -1;
  bool operator==(const Edges&) const = default;
  Edges Normalized() const;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Where the tracker was hit: a handle, the middle, or nothing (-1).
enum Hit {
  kHitNothing = -1,
  kHitTopLeft = 0,
  kHitTopRight,
  kHitBottomRight,
  kHitBottomLeft,
  kHitTop,
  kHitRight,
  kHitBottom,
  kHitLeft,
  kHitMiddle,
};
inline constexpr int kHandleSize = 8;

// The handle squares inside the rectangle (normalised); the side handles
// only where the rectangle is large enough to hold them apart.
std::vector<std::pair<Hit, QRect>> Handles(const Edges& rect);
Hit HitTest(const Edges& rect, QPoint p);
// `rect` moved or resized by the pointer's travel from where tracking began.
Edges Tracked(const Edges& start, Hit hit, QPoint delta);
// One arrow key (Qt::Key_Left .. Qt::Key_Down): without Shift the whole
// rectangle moves one pixel; with Shift the edge facing away from the arrow
// moves, so the rectangle only shrinks.
Edges Nudged(const Edges& rect, int key, bool shift);
// The coordinate box for a pointer at `p`: above and right of it, mirrored
// to the left where it would reach the screen's right side, and below the
// pointer where it would reach the top.
QRect CoordinateBox(QPoint p, int boxWidth, int lineHeight, int screenWidth);
// `rect` clipped to the picture and cut out of it; empty when nothing is left.
desktop::Picture Cut(const desktop::Picture& picture, const Edges& rect);
// The picture as JPEG (empty when it cannot be encoded).
std::vector<uint8_t> EncodeJpeg(const desktop::Picture& picture, int quality = 90);

}  // namespace regioncapture

class CCatchScreenDlg : public QWidget {
 public:
  struct Host {
    RegionCaptureTarget* target = nullptr;  // may be null
    // The delivered region as JPEG; to be sent off the window thread.
    std::function<void(std::vector<uint8_t> jpeg)> send;
    // Once, as the tool ends: the tray icon goes and the main window
    // comes back maximised.
    std::function<void()> finished;
  };
  static constexpr int kCommandOk = 1, kCommandCancel = 1000;

  // The screen frozen now (black where there is no display).
  CCatchScreenDlg(Host host, QWidget* parent = nullptr);
  // `frozen` as the frozen screen.
  CCatchScreenDlg(Host host, desktop::Picture frozen, QWidget* parent = nullptr);
  ~CCatchScreenDlg() override;

  // The dialog's commands: 1 does nothing, 1000 cancels as ESC does.
  void Command(int id);
  // ESC: the selection dropped, or the tool ended without one.
  void OnCancel();

  bool HasSelection() const { return m_hasSelection; }
  regioncapture::Edges Selection() const { return m_rect; }
  bool Ended() const { return m_ended; }
  QString InfoText() const { return m_infoText; }
  QWidget* InfoBox() const;
  // The coordinate box as it was last drawn (empty when none was).
  QRect LastCoordinateBox() const { return m_lastCoordinateBox; }
  const desktop::Picture& Frozen() const { return m_frozen; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class InfoEdit;
  void setUp();
  void updateInfoText();
  void invalidateAroundInfoBox();
  void drawCoordinateBox(class QPainter& p, const QRect& rect);
  void dropSelection();
  void deliver(const regioncapture::Edges& rect);
  void end();

  Host m_host;
  desktop::Picture m_frozen;
  QImage m_image;  // the frozen picture as painted
  InfoEdit* m_infoBox = nullptr;
  bool m_buttonHeld = false, m_dragging = false, m_hasSelection = false;
  QPoint m_press, m_pointer;
  regioncapture::Edges m_rect;
  regioncapture::Hit m_tracking = regioncapture::kHitNothing;
  QPoint m_trackFrom;
  regioncapture::Edges m_trackStart;
  QString m_infoText;
  QRect m_lastCoordinateBox;
  bool m_ended = false;
};
