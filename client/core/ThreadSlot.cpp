#include "client/core/ThreadSlot.h"

ThreadSlot::~ThreadSlot() {
  Close();
  Join();
}

bool ThreadSlot::startLocked(Body body) {
  std::lock_guard guard(m_lock);
  if (m_closed) return false;
  // A fresh flag per thread: the old body's last act cannot clear the new one's.
  m_running = std::make_shared<std::atomic<bool>>(true);
  m_thread = std::jthread([running = m_running, body = std::move(body)](std::stop_token stop) {
    body(stop);
    running->store(false);
  });
  return true;
}

bool ThreadSlot::Start(Body body) {
  std::lock_guard start(m_startLock);
  std::jthread old;
  {
    std::lock_guard guard(m_lock);
    if (m_closed) return false;
    old = std::move(m_thread);
  }
  if (old.joinable()) {
    old.request_stop();
    old.join();
  }
  return startLocked(std::move(body));
}

bool ThreadSlot::StartIfIdle(Body body) {
  std::lock_guard start(m_startLock);
  std::jthread old;
  {
    std::lock_guard guard(m_lock);
    if (m_closed || m_running->load()) return false;
    old = std::move(m_thread);
  }
  if (old.joinable()) old.join();  // it has ended its body already
  return startLocked(std::move(body));
}

void ThreadSlot::Stop() {
  std::lock_guard start(m_startLock);
  std::jthread old;
  {
    std::lock_guard guard(m_lock);
    old = std::move(m_thread);
  }
  if (old.joinable()) {
    old.request_stop();
    old.join();
  }
}

void ThreadSlot::Close() {
  std::lock_guard guard(m_lock);
  m_closed = true;
  if (m_thread.joinable()) m_thread.request_stop();
}

void ThreadSlot::Join() {
  std::lock_guard start(m_startLock);
  std::jthread old;
  {
    std::lock_guard guard(m_lock);
    old = std::move(m_thread);
  }
  if (old.joinable()) old.join();
}
