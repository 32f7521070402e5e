// A condition variable over a sys::Mutex, so that the waits keep the
// thread-safety analysis: the caller holds the mutex (REQUIRES), the wait
// lets it go while it sleeps and holds it again when it returns. A
// predicate that reads guarded fields says so: [&]() REQUIRES(m_lock) {...}.
#pragma once

#include <chrono>
#include <condition_variable>
#include <stop_token>

#include "sys/Mutex.h"

namespace sys {

class CondVar {
 public:
  void NotifyOne() { m_cond.notify_one(); }
  void NotifyAll() { m_cond.notify_all(); }

  // One wait (which may also end without a notification); false when the
  // time ran out.
  template <class Rep, class Period>
  bool WaitFor(Mutex& m, std::chrono::duration<Rep, Period> timeout) REQUIRES(m) {
    return m_cond.wait_for(m, timeout) == std::cv_status::no_timeout;
  }
  template <class Pred>
  void Wait(Mutex& m, Pred pred) REQUIRES(m) {
    m_cond.wait(m, std::move(pred));
  }
  // The predicate's value at the end: false when the time ran out first.
  template <class Rep, class Period, class Pred>
  bool WaitFor(Mutex& m, std::chrono::duration<Rep, Period> timeout, Pred pred) REQUIRES(m) {
    return m_cond.wait_for(m, timeout, std::move(pred));
  }
  template <class Clock, class Duration, class Pred>
  bool WaitUntil(Mutex& m, std::chrono::time_point<Clock, Duration> deadline, Pred pred) REQUIRES(m) {
    return m_cond.wait_until(m, deadline, std::move(pred));
  }
  // Ends also when `stop` is asked; the predicate's value at the end.
  template <class Pred>
  bool Wait(Mutex& m, std::stop_token stop, Pred pred) REQUIRES(m) {
    return m_cond.wait(m, std::move(stop), std::move(pred));
  }
  template <class Rep, class Period, class Pred>
  bool WaitFor(Mutex& m, std::stop_token stop, std::chrono::duration<Rep, Period> timeout, Pred pred)
      REQUIRES(m) {
    return m_cond.wait_for(m, std::move(stop), timeout, std::move(pred));
  }

 private:
  std::condition_variable_any m_cond;
};

}  // namespace sys
