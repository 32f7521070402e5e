// Into the tray and back: a minimised window hides behind its tray icon
// where a tray host runs (else it stays a plain minimised window, which the
// desktop can bring back); the icon's menu, a later start of the program
// (1270) and the start-up's completion show it again.
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "client/shell/CVideoConferenceMainFrame.h"

QIcon CVideoConferenceMainFrame::ProgramIcon() {
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x1f, 0x5f, 0xa8));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  p.setPen(Qt::white);
  QFont font;
  font.setPixelSize(44);
  font.setBold(true);
  p.setFont(font);
  p.drawText(pixmap.rect(), Qt::AlignCenter, "T");
  return QIcon(pixmap);
}

void CVideoConferenceMainFrame::HideToTray() {
  if (m_closing) return;
  if (m_trayIcon.Added() ||
      m_trayIcon.Create("Tandora视频会议终端", windowIcon(), [this](int id) { RunCommand(id); })) {
    hide();
    return;
  }
  if (!isMinimized()) showMinimized();
}

bool CVideoConferenceMainFrame::OnRestoreFromTray() {
  if (m_closing) return false;
  m_trayIcon.RemoveIcon();
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  return isVisible();
}

void CVideoConferenceMainFrame::OnShowMaximized() {
  if (m_closing) return;
  // A desktop without a window manager does not maximise: the window takes
  // the screen's free area itself (a manager's maximise then wins). Not
  // while it is shown maximised already: there the manager takes the free
  // area as the inside of the window and its title bar pushes the bottom,
  // the status bar with it, off the screen.
  if (QScreen* s = screen(); s && !(isVisible() && isMaximized())) setGeometry(s->availableGeometry());
  showMaximized();
  update();
}

void CVideoConferenceMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized() || m_closing) return;
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;  // a plain minimise
  // Not from inside the state change: the window system is still busy with it.
  QTimer::singleShot(0, this, [this] {
    if (isMinimized()) HideToTray();
  });
}
