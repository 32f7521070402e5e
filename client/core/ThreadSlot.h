// One worker thread of the client core with its stop, over sys::WorkerThread:
// at most one runs at a time, a stop is a request the body sees through its
// stop token, and the owner joins it. Once the slot is closed nothing starts
// in it any more, so a shut-down can first ask every thread to stop, then
// free what they wait on, then join them all.
#pragma once

#include <atomic>
#include <functional>
#include <stop_token>

#include "sys/Mutex.h"
#include "sys/WorkerThread.h"

class ThreadSlot {
 public:
  using Body = std::function<void(std::stop_token)>;

  ThreadSlot() = default;
  ~ThreadSlot();
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

  // Stops and joins the thread that runs, then starts `body`. False once
  // the slot is closed. Never call it from the slot's own thread.
  bool Start(Body body) EXCLUDES(m_startLock, m_lock);
  // Starts `body` only while no thread of this slot runs (a finished one is
  // joined first); false when one runs or the slot is closed.
  bool StartIfIdle(Body body) EXCLUDES(m_startLock, m_lock);
  // True from a start until the body has returned.
  bool Running() const { return m_running.load(); }
  // Asks the thread to stop and waits for it.
  void Stop() EXCLUDES(m_startLock, m_lock);
  // Nothing starts any more; the running thread is asked to stop (not awaited).
  void Close() EXCLUDES(m_lock);
  // Waits for the thread (after Close, for the shut-down's last step).
  void Join() EXCLUDES(m_startLock);

 private:
  bool startLocked(Body body) REQUIRES(m_startLock) EXCLUDES(m_lock);

  sys::Mutex m_startLock;  // serialises starts, stops and joins (held while joining)
  sys::Mutex m_lock;       // the closed flag; a start and a stop request
  // Started under both locks, joined under m_startLock alone (a Close may
  // ask it to stop meanwhile).
  sys::WorkerThread m_worker;
  bool m_closed GUARDED_BY(m_lock) = false;
  // One flag serves every body: a new one starts only after the old one
  // was joined.
  std::atomic<bool> m_running{false};
};
