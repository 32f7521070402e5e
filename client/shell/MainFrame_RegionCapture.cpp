// The region capture tool in the main window: its maker, the sending of the
// region it delivers (on a worker of its own, since sending waits for the
// screen connection's queue) and the document-sharing view that shows the
// region as its page image once that part sets itself as the target.
#include <QPointer>
#include <chrono>
#include <deque>
#include <utility>
#include <vector>

#include "client/core/ConferenceCore.h"
#include "client/screen/ui/CCatchScreenDlg.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "sys/Event.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"

class CVideoConferenceMainFrame::RegionCapturePart {
 public:
  explicit RegionCapturePart(ConferenceCore& core) : m_core(core) {}
  ~RegionCapturePart() {
    m_worker.RequestStop();
    m_wake.Set();
    m_worker.Join();
  }

  // Window thread: one delivered region, sent in the order they came.
  void Send(std::vector<uint8_t> jpeg) {
    {
      sys::MutexLock guard(m_lock);
      m_queue.push_back(std::move(jpeg));
    }
    if (!m_worker.Running()) m_worker.Start([this](sys::WorkerThread& self) { run(self); });
    m_wake.Set();
  }

  RegionCaptureTarget* target = nullptr;

 private:
  void run(sys::WorkerThread& self) {
    while (!self.StopRequested()) {
      std::vector<uint8_t> jpeg;
      {
        sys::MutexLock guard(m_lock);
        if (!m_queue.empty()) {
          jpeg = std::move(m_queue.front());
          m_queue.pop_front();
        }
      }
      if (jpeg.empty()) {
        m_wake.WaitFor(std::chrono::milliseconds(500));
        continue;
      }
      // Too large a picture is refused with the core's own notice.
      m_core.SendSharedImage(jpeg, true);
    }
  }

  ConferenceCore& m_core;
  sys::Mutex m_lock;
  std::deque<std::vector<uint8_t>> m_queue GUARDED_BY(m_lock);
  sys::Event m_wake{sys::Event::Reset::Auto};
  sys::WorkerThread m_worker;
};

void CVideoConferenceMainFrame::RegionCapturePartDeleter::operator()(RegionCapturePart* part) const {
  delete part;
}

void CVideoConferenceMainFrame::registerRegionCapture() {
  m_regionCapture.reset(new RegionCapturePart(*m_core));
  m_dialogs->SetMaker(FrameDialog::RegionCapture, [this](QWidget* owner) -> QWidget* {
    CCatchScreenDlg::Host host;
    host.target = m_regionCapture->target;
    host.send = [part = m_regionCapture.get()](std::vector<uint8_t> jpeg) { part->Send(std::move(jpeg)); };
    host.finished = [this, guard = QPointer<QObject>(this)] {
      if (!guard || m_closing) return;
      m_trayIcon.RemoveIcon();
      hide();
      OnShowMaximized();
    };
    // Owned by the window, so that it never outlives what it calls; a
    // window of its own all the same.
    return new CCatchScreenDlg(std::move(host), owner);
  });
}

void CVideoConferenceMainFrame::SetRegionCaptureTarget(RegionCaptureTarget* target) {
  if (m_regionCapture) m_regionCapture->target = target;
}
