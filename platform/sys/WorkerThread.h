// A worker thread with its manual-reset stop event: the body polls
// StopRequested() between iterations; the owner calls Stop(), which sets the
// event and joins. Destruction stops and joins too, so a worker never
// outlives its owner.
#pragma once

#include <functional>
#include <thread>

#include "sys/Event.h"

namespace sys {

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread() { Stop(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts `body` on a new thread; false when one is already running.
  bool Start(std::function<void(WorkerThread&)> body);
  // Sets the stop event and waits for the thread to end.
  void Stop();
  bool Running() const { return m_thread.joinable(); }

  bool StopRequested() { return m_stop.IsSet(); }
  // Waits up to `timeout` for the stop event; true when stop was asked.
  bool WaitStop(std::chrono::milliseconds timeout) { return m_stop.WaitFor(timeout); }
  Event& StopEvent() { return m_stop; }

 private:
  Event m_stop{Event::Reset::Manual};
  std::thread m_thread;
};

}  // namespace sys
