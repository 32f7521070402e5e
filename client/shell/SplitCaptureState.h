// The main window as the split-screen capture reads it, kept current from
// the window thread: whether the window shows, the code of what it shows,
// and the X window of the video view's split area (made a native window
// only once split-screen sharing needs it). And the sharer's switch between
// the split area (15 pictures a second, no pointer) and the whole desktop
// (5 a second).
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "client/screen/ScreenCaptureHost.h"

class CScreenCapture;
class QTabWidget;
class QWidget;

class SplitCaptureState final : public QObject {
 public:
  static constexpr int kSplitFrameRate = 15, kDesktopFrameRate = 5;

  // `layoutCode` reads the code of what the window shows; `splitArea` the
  // split area's widget (null while there is none).
  SplitCaptureState(QWidget& window, QTabWidget* tabs, std::function<int()> layoutCode,
                    std::function<QWidget*()> splitArea, ScreenShareWindowState& state);

  // Writes the window's facts into the state.
  void Refresh();
  // Stops the sharer, aims it at the split area or the whole desktop with
  // that source's frame rate and starts it again; false when it did not
  // start (no split area, no display).
  bool Restart(CScreenCapture& sharer, bool split);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& m_window;
  std::function<int()> m_layoutCode;
  std::function<QWidget*()> m_splitArea;
  ScreenShareWindowState& m_state;
};
