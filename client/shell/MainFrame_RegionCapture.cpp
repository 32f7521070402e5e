// The region capture tool in the main window: its maker, its opening once
// the window has left the screen, the sending of the region it delivers (on
// a worker of its own, since sending waits for the screen connection's
// queue) and the document-sharing view that shows the region as its page
// image once that part sets itself as the target.
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

#include "client/core/ConferenceCore.h"
#include "client/core/ThreadSlot.h"
#include "client/screen/ui/CCatchScreenDlg.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "desktop/Monitors.h"
#include "desktop/XConnection.h"
#include "sys/Mutex.h"

class CVideoConferenceMainFrame::RegionCapturePart {
 public:
  RegionCapturePart(ConferenceCore& core, ThreadSlot& worker) : m_core(core), m_worker(worker) {}

  // Window thread: one delivered region, sent after those before it.
  void Send(std::vector<uint8_t> jpeg) {
    bool start = false;
    {
      sys::MutexLock guard(m_lock);
      m_queue.push_back(std::move(jpeg));
      start = !m_draining;
      m_draining = true;
    }
    // A worker that has said it is done only has to return: joining it is short.
    if (start) m_worker.Start([this](std::stop_token stop) { drain(stop); });
  }

  RegionCaptureTarget* target = nullptr;
  // The tool waits for the window to leave the screen.
  bool opening = false;

 private:
  void drain(std::stop_token stop) {
    while (!stop.stop_requested()) {
      std::vector<uint8_t> jpeg;
      {
        sys::MutexLock guard(m_lock);
        if (m_queue.empty()) {
          m_draining = false;
          return;
        }
        jpeg = std::move(m_queue.front());
        m_queue.pop_front();
      }
      // Too large a picture is refused with the core's own notice.
      m_core.SendSharedImage(jpeg, true);
    }
  }

  ConferenceCore& m_core;
  ThreadSlot& m_worker;  // the window's, stopped with its other workers
  sys::Mutex m_lock;
  std::deque<std::vector<uint8_t>> m_queue GUARDED_BY(m_lock);
  bool m_draining GUARDED_BY(m_lock) = false;
};

void CVideoConferenceMainFrame::RegionCapturePartDeleter::operator()(RegionCapturePart* part) const {
  delete part;
}

void CVideoConferenceMainFrame::registerRegionCapture() {
  m_regionCapture.reset(new RegionCapturePart(*m_core, AddWorker()));
  m_dialogs->SetMaker(FrameDialog::RegionCapture, [this](QWidget* owner) -> QWidget* {
    CCatchScreenDlg::Host host;
    host.target = m_regionCapture->target;
    host.send = [part = m_regionCapture.get()](std::vector<uint8_t> jpeg) { part->Send(std::move(jpeg)); };
    host.finished = [this, guard = QPointer<QObject>(this)] {
      if (!guard || m_closing) return;
      m_trayIcon.RemoveIcon();
      // A window in the tray is hidden already. A minimised one (no tray)
      // is maximised as it is: hiding it first races the window manager,
      // which then restores it unmaximised.
      if (!isMinimized()) hide();
      OnShowMaximized();
    };
    // Owned by the window, so that it never outlives what it calls; a
    // window of its own all the same.
    return new CCatchScreenDlg(std::move(host), owner);
  });
}

void CVideoConferenceMainFrame::openRegionCapture() {
  // One tool at a time: the key pressed again while it opens or is open
  // does nothing.
  if (!m_regionCapture || m_regionCapture->opening || m_dialogs->Find(FrameDialog::RegionCapture)) return;
  HideToTray();
  auto open = [this] {
    m_regionCapture->opening = false;
    if (!m_closing) m_dialogs->Run(FrameDialog::RegionCapture, this);
  };
  // Hiding and minimising reach the X server after this returns, and a
  // window manager may animate the minimised frame away: the screen is
  // frozen only once the window's frame is off it (within a second).
  std::shared_ptr<desktop::XConnection> x =
      QGuiApplication::platformName() == "xcb" ? desktop::XConnection::Open() : nullptr;
  const uint32_t window = uint32_t(winId());
  if (!x || !desktop::TopLevelShown(*x, window)) return open();
  m_regionCapture->opening = true;
  auto* poll = new QTimer(this);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  connect(poll, &QTimer::timeout, this, [this, poll, x, window, deadline, open] {
    if (desktop::TopLevelShown(*x, window) && std::chrono::steady_clock::now() < deadline) return;
    poll->deleteLater();
    poll->stop();
    open();
  });
  poll->start(20);
}

void CVideoConferenceMainFrame::SetRegionCaptureTarget(RegionCaptureTarget* target) {
  if (m_regionCapture) m_regionCapture->target = target;
}
