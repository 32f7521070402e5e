// The screen sharer's picture source: the whole primary screen, one
// monitor, or one X window, grabbed through platform/desktop at a set
// capture size and handed out as 24-bit rows, bottom-up, rows padded to
// four bytes, with the mouse pointer drawn in. A window is centred in a
// picture of the capture size (the primary screen's unless told
// otherwise) and the picture stays black while the window is not shown.
//
// Threads: the capture thread grabs; the window thread retargets (source
// dialog, split-screen switch) and maps viewer points (remote control).
// The target is under a lock; a grab uses the target it read at its start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Cursor.h"
#include "desktop/Monitors.h"
#include "desktop/Picture.h"
#include "desktop/ScreenSource.h"
#include "desktop/XConnection.h"
#include "sys/Mutex.h"

// One grabbed picture: 24-bit, bottom-up, `stride` = ((width * 3 + 3) / 4) * 4,
// `size` = stride * height bytes of `pixels`.
struct ScreenImage {
  std::vector<uint8_t> pixels;
  int width = 0, height = 0, stride = 0;
  size_t size = 0;
};

class CScreenGrabber {
 public:
  // `x` may be null (no display): every grab then fails.
  explicit CScreenGrabber(std::shared_ptr<desktop::XConnection> x);
  ~CScreenGrabber();
  CScreenGrabber(const CScreenGrabber&) = delete;
  CScreenGrabber& operator=(const CScreenGrabber&) = delete;

  // A window (X id; 0 none): clears the monitor; the capture size becomes
  // the primary screen's.
  void SetTargetWindow(uint32_t window);
  uint32_t GetTargetWindow() const;
  // A monitor by its name: clears the target window; when the monitor is in
  // the list, keeps it and takes its size, else no monitor and the primary
  // screen's size. False when it was not found.
  bool SelectMonitor(const std::string& name);
  std::string SelectedMonitor() const;  // empty: none
  void SetSize(int width, int height);
  int Width() const;
  int Height() const;
  // The primary screen's size (0 x 0 without a display).
  int ScreenWidth() const;
  int ScreenHeight() const;

  // One picture into `image` (its buffer reallocated when the size
  // changed); false when nothing could be grabbed.
  bool Grab(ScreenImage& image, bool withCursor);

  // A pixel of the grabbed picture (top-left origin) as a point of the
  // root window, for replaying remote input: a monitor adds its origin, a
  // window its origin less the centring offset.
  desktop::Point ImageToScreen(desktop::Point imagePoint) const;

  // The monitor list SelectMonitor reads (RandR's); tests give their own.
  void SetMonitorListForTesting(std::function<std::vector<desktop::Monitor>()> list);
  desktop::ScreenSource* Source() { return m_source.get(); }

 private:
  struct Target {
    uint32_t window = 0;
    bool hasMonitor = false;
    desktop::Monitor monitor;
    int width = 0, height = 0;
    // The centring offset and window origin of the last grab (window only).
    desktop::Point offset, windowOrigin;
  };
  std::vector<desktop::Monitor> monitors();

  std::shared_ptr<desktop::XConnection> m_x;
  std::unique_ptr<desktop::ScreenSource> m_source;
  std::function<std::vector<desktop::Monitor>()> m_monitorList;
  mutable sys::Mutex m_lock;
  Target m_target GUARDED_BY(m_lock);
  std::string m_lastSourcePlace;  // capture thread: what the source was aimed at
  desktop::Picture m_picture;     // capture thread
};
