// SIGTERM and SIGINT as a request to the program: the signals are blocked
// in every thread (Block must run before the first thread starts) and a
// watcher thread of this object takes them from a signalfd and runs the
// callback, which only posts to the window thread. The program's close then
// runs its normal shut-down.
#pragma once

#include <functional>
#include <stop_token>

#include "sys/WorkerThread.h"

class TerminationSignals {
 public:
  // Blocks SIGTERM and SIGINT in the calling thread and in every thread it
  // starts later; false when the signalfd cannot be made.
  static bool Block();

  explicit TerminationSignals(std::function<void(int signal)> onSignal);
  ~TerminationSignals();  // stops and joins the watcher
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  void watch(std::stop_token stop);

  std::function<void(int)> m_onSignal;
  int m_signals = -1;
  int m_wake = -1;
  sys::WorkerThread m_thread;
};
