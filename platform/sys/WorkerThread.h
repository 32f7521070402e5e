// The one way the programs own a worker thread: a std::jthread with its stop
// token and, for bodies that wait between steps, a manual-reset stop event.
// The body polls StopRequested(), waits with WaitStop(), or hands Token()
// on; the owner calls Stop(), which requests the stop, sets the event and
// joins. Destruction stops and joins too, so a worker never outlives its
// owner.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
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
  // Requests the stop, sets the stop event and waits for the thread to end.
  void Stop();
  // The two halves of Stop, for an owner that first asks every worker to
  // stop and then joins them all. RequestStop may come from any thread,
  // also while another joins; Join is the owner's.
  void RequestStop();
  void Join();
  bool Running() const { return m_thread.joinable(); }

  bool StopRequested() const { return m_source.stop_requested(); }
  // Waits up to `timeout` for the stop; true when stop was asked.
  bool WaitStop(std::chrono::milliseconds timeout) { return m_stop.WaitFor(timeout); }
  Event& StopEvent() { return m_stop; }
  // The stop token, for waits that take one (and stop callbacks).
  std::stop_token Token() const { return m_source.get_token(); }

 private:
  Event m_stop{Event::Reset::Manual};
  std::stop_source m_source;  // made before the thread starts, so the body reads it safely
  std::jthread m_thread;
};

}  // namespace sys
