// The library's four exports.
#include <unistd.h>
#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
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

}  // namespace

COBRO_EXPORT QWidget* Slate_SetWND(QWidget* window) {
  owner() = window;
  return window;
}

COBRO_EXPORT QWidget* CreateCobroWnd(CobroSyncCallback callback, intptr_t user, const char* name) {
  allowRootWithoutSandbox();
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
