#include "slate/RecordWorker.h"

#include <utility>

namespace slate {

RecordWorker::RecordWorker() {
  m_thread.Start([this](sys::WorkerThread& self) { run(self); });
}

RecordWorker::~RecordWorker() {
  {
    sys::MutexLock lock(m_lock);
    m_closing = true;
  }
  m_wake.NotifyAll();
  m_thread.Join();
}

void RecordWorker::SetCallback(SlateRecordCallback callback, intptr_t user, QWidget* frame) {
  sys::MutexLock lock(m_lock);
  m_callback = callback;
  m_user = user;
  m_frame = frame;
}

void RecordWorker::Post(Bytes record) {
  if (record.empty()) return;
  {
    sys::MutexLock lock(m_lock);
    if (m_closing) return;
    m_queue.push_back(std::move(record));
  }
  m_wake.NotifyOne();
}

void RecordWorker::run(sys::WorkerThread&) {
  for (;;) {
    Bytes record;
    SlateRecordCallback callback = nullptr;
    intptr_t user = 0;
    QWidget* frame = nullptr;
    {
      sys::UniqueLock lock(m_lock);
      m_wake.Wait(m_lock, [this]() REQUIRES(m_lock) { return m_closing || !m_queue.empty(); });
      // What was queued before the close still goes out.
      if (m_queue.empty()) return;
      record = std::move(m_queue.front());
      m_queue.pop_front();
      callback = m_callback;
      user = m_user;
      frame = m_frame;
    }
    if (callback) callback(user, frame, record.data(), static_cast<int>(record.size()));
  }
}

}  // namespace slate
