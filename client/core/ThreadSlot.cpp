#include "client/core/ThreadSlot.h"

ThreadSlot::~ThreadSlot() {
  Close();
  Join();
}

bool ThreadSlot::startLocked(Body body) {
  sys::MutexLock guard(m_lock);
  if (m_closed) return false;
  m_running = true;
  m_worker.Start([this, body = std::move(body)](sys::WorkerThread& self) {
    body(self.Token());
    m_running = false;
  });
  return true;
}

bool ThreadSlot::Start(Body body) {
  sys::MutexLock start(m_startLock);
  {
    sys::MutexLock guard(m_lock);
    if (m_closed) return false;
    m_worker.RequestStop();
  }
  m_worker.Join();
  return startLocked(std::move(body));
}

bool ThreadSlot::StartIfIdle(Body body) {
  sys::MutexLock start(m_startLock);
  {
    sys::MutexLock guard(m_lock);
    if (m_closed || m_running.load()) return false;
  }
  m_worker.Join();  // it has ended its body already
  return startLocked(std::move(body));
}

void ThreadSlot::Stop() {
  sys::MutexLock start(m_startLock);
  {
    sys::MutexLock guard(m_lock);
    m_worker.RequestStop();
  }
  m_worker.Join();
}

void ThreadSlot::Close() {
  sys::MutexLock guard(m_lock);
  m_closed = true;
  m_worker.RequestStop();
}

void ThreadSlot::Join() {
  sys::MutexLock start(m_startLock);
  m_worker.Join();
}
