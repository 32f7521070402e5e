// Waits of the core's threads that end as soon as their stop is asked.
#pragma once

#include <chrono>
#include <optional>
#include <stop_token>

#include "sys/CondVar.h"
#include "sys/Mutex.h"

// Sleeps `duration`; true when the stop was asked (at once or meanwhile).
inline bool SleepOrStop(std::stop_token stop, std::chrono::milliseconds duration) {
  sys::Mutex lock;
  sys::CondVar cond;
  sys::MutexLock guard(lock);
  return cond.WaitFor(lock, stop, duration, [] { return false; }) || stop.stop_requested();
}

// A value one thread waits for and another gives later (an answer of the
// user): the wait ends with the value, or empty when the stop was asked.
template <class T>
class PendingAnswer {
 public:
  void Give(T value) {
    {
      sys::MutexLock guard(m_lock);
      if (!m_value) m_value = std::move(value);
    }
    m_cond.NotifyAll();
  }
  std::optional<T> Wait(std::stop_token stop) {
    sys::MutexLock guard(m_lock);
    m_cond.Wait(m_lock, stop, [&]() REQUIRES(m_lock) { return m_value.has_value(); });
    return m_value;
  }
  // The same, empty also once `timeout` passed without a value.
  std::optional<T> WaitFor(std::stop_token stop, std::chrono::milliseconds timeout) {
    std::unique_lock guard(m_lock);
    m_cond.wait_for(guard, stop, timeout, [&] { return m_value.has_value(); });
    return m_value;
  }

 private:
  sys::Mutex m_lock;
  sys::CondVar m_cond;
  std::optional<T> m_value GUARDED_BY(m_lock);
};
