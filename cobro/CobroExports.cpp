// The library's four exports.
#include <unistd.h>
#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>
#include <cstring>
#include <string>

#include "cobro/CMainFrame.h"
#include "cobro/CTabWnd.h"
#include "cobro/Cobro.h"
#include "cobro/CobroFrames.h"
#include "cobro/sync/CobroSyncRecord.h"

namespace {

// The owner of every frame made from now on (window thread only).
QPointer<QWidget>& owner() {
  static QPointer<QWidget> window;
  return window;
}

// Chromium's sandbox refuses to run as root; the engine starts with the
// first page, so this must be settled before one exists.
void allowRootWithoutSandbox() {
  if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return;
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  cobro::Log("running as root: the browser's sandbox is off (QTWEBENGINE_DISABLE_SANDBOX=1)");
}

// The engine hands each page to Qt Quick, whose hardware renderer would
// composite it through OpenGL: the host's main window, made for plain
// painting, would be made anew under another native window at the first
// page (the window manager sees it vanish and come back under a new id;
// whoever activates or shares it by its id loses it), and every later
// repaint of the whole window would go through OpenGL. Drawn by Qt Quick's
// software renderer, the pages are painted with the rest of the window.
// Settled before the first page, as the renderer is chosen once; a
// renderer the user chose (QT_QUICK_BACKEND, QSG_RHI_BACKEND) stands.
void paintPagesWithTheWindow() {
  if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) return;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace

COBRO_EXPORT QWidget* Slate_SetWND(QWidget* window) {
  owner() = window;
  return window;
}

COBRO_EXPORT QWidget* CreateCobroWnd(CobroSyncCallback callback, intptr_t user, const char* name) {
  allowRootWithoutSandbox();
  paintPagesWithTheWindow();
  auto* frame = new CMainFrame(owner().data());
  frame->SetHost(callback, user, name ? std::string(name) : std::string());
  return frame;
}

COBRO_EXPORT int SetCobroMessage(QWidget* frame, const uint8_t* record, int length) {
  if (!record || length < 0) return 0;
  CobroSyncRecord parsed;
  if (!CobroSyncRecord::Parse({record, std::size_t(length)}, &parsed)) {
    cobro::Log("received record of %d bytes dropped: it does not parse", length);
    return 0;
  }
  // Posted, never sent and waited for: the caller may be a receive thread
  // that the window thread is about to join at shut-down.
  return cobro::WithFrame(frame,
                          [&](CMainFrame& live) {
                            QMetaObject::invokeMethod(
                                &live,
                                [target = &live, id = parsed.pageId, url = std::move(parsed.url)] {
                                  target->Navigate(id, url);
                                },
                                Qt::QueuedConnection);
                          })
             ? 1
             : 0;
}

COBRO_EXPORT void Slate_SetDrawColor(QWidget* frame, int flag) {
  cobro::WithFrame(frame, [flag](CMainFrame& live) {
    if (CTabWnd* tabs = live.Tabs()) tabs->SetColourFlag(static_cast<uint8_t>(flag & 0xFF));
  });
}
