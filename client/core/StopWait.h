// Waits of the core's threads that end as soon as their stop is asked.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

// Sleeps `duration`; true when the stop was asked (at once or meanwhile).
inline bool SleepOrStop(std::stop_token stop, std::chrono::milliseconds duration) {
  std::mutex lock;
  std::condition_variable_any cond;
  std::unique_lock guard(lock);
  return cond.wait_for(guard, stop, duration, [] { return false; }) || stop.stop_requested();
}

// A value one thread waits for and another gives later (an answer of the
// user): the wait ends with the value, or empty when the stop was asked.
template <class T>
class PendingAnswer {
 public:
  void Give(T value) {
    {
      std::lock_guard guard(m_lock);
      if (!m_value) m_value = std::move(value);
    }
    m_cond.notify_all();
  }
  std::optional<T> Wait(std::stop_token stop) {
    std::unique_lock guard(m_lock);
    m_cond.wait(guard, stop, [&] { return m_value.has_value(); });
    return m_value;
  }
  // The same, empty also once `timeout` passed without a value.
  std::optional<T> WaitFor(std::stop_token stop, std::chrono::milliseconds timeout) {
    std::unique_lock guard(m_lock);
    m_cond.wait_for(guard, stop, timeout, [&] { return m_value.has_value(); });
    return m_value;
  }

 private:
  std::mutex m_lock;
  std::condition_variable_any m_cond;
  std::optional<T> m_value;
};
