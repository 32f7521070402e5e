// The canvas's record worker: one thread and a queue that hands every local
// record to the host's callback in the order the records arose, never on
// the window thread. Destruction hands over what is queued, then joins, so
// no callback runs after the canvas is gone.
#pragma once

#include <cstdint>
#include <deque>

#include "slate/Slate.h"
#include "slate/model/SlateRecords.h"
#include "sys/CondVar.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"

namespace slate {

class RecordWorker {
 public:
  RecordWorker();
  ~RecordWorker();
  RecordWorker(const RecordWorker&) = delete;
  RecordWorker& operator=(const RecordWorker&) = delete;

  // Without a callback the records are dropped unsent.
  void SetCallback(SlateRecordCallback callback, intptr_t user, QWidget* frame) EXCLUDES(m_lock);
  // Any thread; never blocks on the callback.
  void Post(Bytes record) EXCLUDES(m_lock);

 private:
  void run(sys::WorkerThread& self) EXCLUDES(m_lock);

  sys::Mutex m_lock;
  sys::CondVar m_wake;
  std::deque<Bytes> m_queue GUARDED_BY(m_lock);
  bool m_closing GUARDED_BY(m_lock) = false;
  SlateRecordCallback m_callback GUARDED_BY(m_lock) = nullptr;
  intptr_t m_user GUARDED_BY(m_lock) = 0;
  QWidget* m_frame GUARDED_BY(m_lock) = nullptr;
  sys::WorkerThread m_thread;  // last: stopped before the queue goes
};

}  // namespace slate
