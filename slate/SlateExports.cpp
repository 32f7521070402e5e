// The library's exports over its frames. A handle is used only when it is
// one of the live frames; widget work from another thread is posted to the
// frame's thread.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <cstring>
#include <set>

#include "slate/CDrawFrame.h"
#include "slate/CDrawView.h"
#include "slate/Slate.h"
#include "slate/SlateHost.h"
#include "sys/Mutex.h"

namespace slate {

namespace {

sys::Mutex g_lock;
std::set<CDrawFrame*> g_frames GUARDED_BY(g_lock);
QPointer<QWidget> g_host GUARDED_BY(g_lock);

// Runs `work` on the frame's thread: now when called there, else posted
// (dropped if the frame goes first).
template <typename F>
void OnFrameThread(CDrawFrame* frame, F&& work) {
  if (QThread::currentThread() == frame->thread())
    work();
  else
    QMetaObject::invokeMethod(frame, std::forward<F>(work), Qt::QueuedConnection);
}

}  // namespace

void SetHostWindow(QWidget* host) {
  sys::MutexLock lock(g_lock);
  g_host = host;
}

QWidget* HostWindow() {
  sys::MutexLock lock(g_lock);
  return g_host.data();
}

intptr_t SendToHost(int message, intptr_t wParam, intptr_t lParam) {
  QWidget* host = HostWindow();
  if (!host) return 0;
  SlateHostEvent event(message, wParam, lParam);
  QCoreApplication::sendEvent(host, &event);
  return event.result;
}

void AddLiveFrame(CDrawFrame* frame) {
  sys::MutexLock lock(g_lock);
  g_frames.insert(frame);
}

void RemoveLiveFrame(CDrawFrame* frame) {
  sys::MutexLock lock(g_lock);
  g_frames.erase(frame);
}

CDrawFrame* LiveFrame(QWidget* handle) {
  sys::MutexLock lock(g_lock);
  for (CDrawFrame* frame : g_frames)
    if (static_cast<QWidget*>(frame) == handle) return frame;
  return nullptr;
}

}  // namespace slate

using slate::CDrawFrame;
using slate::LiveFrame;

SLATE_EXPORT QWidget* Slate_SetWND(QWidget* host) {
  slate::SetHostWindow(host);
  return host;
}

SLATE_EXPORT QWidget* Slate_Create(SlateRecordCallback callback, intptr_t user) {
  auto* frame = new CDrawFrame(slate::HostWindow());
  frame->View()->Worker().SetCallback(callback, user, frame);
  frame->hide();
  return frame;
}

SLATE_EXPORT QWidget* Slate_GetView(QWidget* handle) {
  CDrawFrame* frame = LiveFrame(handle);
  return frame ? frame->View() : nullptr;
}

SLATE_EXPORT void Slate_SetMessage(QWidget* handle, const uint8_t* record, int length) {
  if (!record || length <= 0) return;
  if (CDrawFrame* frame = LiveFrame(handle)) frame->View()->PostRecord(record, std::size_t(length));
}

SLATE_EXPORT void Slate_SetSlateData(QWidget* handle, const uint8_t* blob, int length) {
  CDrawFrame* frame = LiveFrame(handle);
  if (!frame || !blob || length <= 0) return;
  std::size_t at = 0;
  const std::size_t size = std::size_t(length);
  while (size - at >= 4) {
    int32_t n = 0;
    std::memcpy(&n, blob + at, sizeof n);
    at += 4;
    if (n <= 0 || std::size_t(n) > size - at) break;
    frame->View()->PostRecord(blob + at, std::size_t(n));
    at += std::size_t(n);
  }
}

SLATE_EXPORT int Slate_GetSlateData(QWidget* handle, uint8_t* buffer, int* length, int capacity) {
  CDrawFrame* frame = LiveFrame(handle);
  if (!frame || !length || *length < 0 || capacity < *length || (!buffer && capacity > 0)) return 0;
  std::size_t written = 0;
  const bool whole =
      frame->View()->Board().WriteSlateData(buffer + *length, std::size_t(capacity - *length), written);
  *length += static_cast<int>(written);
  return whole ? 1 : 0;
}

SLATE_EXPORT void Slate_ClearView(QWidget* handle) {
  CDrawFrame* frame = LiveFrame(handle);
  if (!frame) return;
  frame->View()->Board().Clear();
  QPointer<QWidget> view = frame->View()->viewport();
  QMetaObject::invokeMethod(
      frame,
      [view] {
        if (view) view->update();
      },
      Qt::QueuedConnection);
}

SLATE_EXPORT void Slate_SetFileMsg(QWidget* handle, const char* text) {
  if (CDrawFrame* frame = LiveFrame(handle)) frame->View()->Board().SetStatusText(text ? text : "");
}

SLATE_EXPORT void Slate_SetName(QWidget* handle, const char* name) {
  if (CDrawFrame* frame = LiveFrame(handle)) frame->View()->Board().SetName(name ? name : "");
}

SLATE_EXPORT void Slate_SetSizeTypeCombox(QWidget* handle) {
  if (CDrawFrame* frame = LiveFrame(handle)) slate::OnFrameThread(frame, [frame] { frame->SelectZoom100(); });
}

SLATE_EXPORT void Slate_SetFilePageNumberCombox(QWidget* handle, int count) {
  if (CDrawFrame* frame = LiveFrame(handle))
    slate::OnFrameThread(frame, [frame, count] { frame->SetPageCount(count); });
}

SLATE_EXPORT void Slate_SetFilePageCurCombox(QWidget* handle, int page) {
  if (CDrawFrame* frame = LiveFrame(handle))
    slate::OnFrameThread(frame, [frame, page] { frame->SelectPage(page); });
}

SLATE_EXPORT void Slate_SetThumPIC(QWidget* handle, int page) {
  if (CDrawFrame* frame = LiveFrame(handle))
    slate::OnFrameThread(frame, [frame, page] { frame->AddThumbnail(page); });
}

SLATE_EXPORT void Slate_SetPageFolder(QWidget* handle, const char* folder) {
  if (!folder) return;
  if (CDrawFrame* frame = LiveFrame(handle)) {
    const QString path = QString::fromUtf8(folder);
    slate::OnFrameThread(frame, [frame, path] { frame->SetPageFolder(path); });
  }
}
