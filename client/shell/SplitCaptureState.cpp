#include "client/shell/SplitCaptureState.h"

#include <QEvent>
#include <QTabWidget>
#include <QWidget>

#include "client/screen/CScreenCapture.h"

SplitCaptureState::SplitCaptureState(QWidget& window, QTabWidget* tabs, std::function<int()> layoutCode,
                                     std::function<QWidget*()> splitArea, ScreenShareWindowState& state)
    : m_window(window),
      m_layoutCode(std::move(layoutCode)),
      m_splitArea(std::move(splitArea)),
      m_state(state) {
  window.installEventFilter(this);
  if (tabs) connect(tabs, &QTabWidget::currentChanged, this, [this] { Refresh(); });
  Refresh();
}

void SplitCaptureState::Refresh() {
  m_state.mainWindowVisible = m_window.isVisible() && !m_window.isMinimized();
  m_state.activeLayout = m_layoutCode ? m_layoutCode() : 2;
  if (!m_state.splitScreenSharing.load()) return;
  // The capture finds the area's place on the screen through its X window;
  // the id stays the same while the widget lives.
  QWidget* area = m_splitArea ? m_splitArea() : nullptr;
  m_state.splitAreaWindow = area ? uint32_t(area->winId()) : 0u;
}

bool SplitCaptureState::Restart(CScreenCapture& sharer, bool split) {
  sharer.SetFrameRate(split ? kSplitFrameRate : kDesktopFrameRate);
  sharer.Stop();
  m_state.splitScreenSharing = split;
  Refresh();
  if (!split) sharer.Grabber().SetTargetWindow(0);
  return sharer.Start();
}

bool SplitCaptureState::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &m_window) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
        Refresh();
        break;
      default:
        break;
    }
  }
  return false;
}
