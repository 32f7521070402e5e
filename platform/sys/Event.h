// An event in the manner the programs were written for: manual reset (stays
// set until reset, wakes every waiter) or automatic reset (wakes one waiter
// and clears itself).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sys {

class Event {
 public:
  enum class Reset { Manual, Auto };
  explicit Event(Reset mode = Reset::Manual, bool initiallySet = false)
      : m_auto(mode == Reset::Auto), m_set(initiallySet) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void ResetEvent();
  // True when the event is (or becomes) set; an automatic event is cleared
  // by the wait that sees it.
  void Wait();
  bool WaitFor(std::chrono::milliseconds timeout);
  // Zero-time poll, the way worker threads test their stop event.
  bool IsSet();

 private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  const bool m_auto;
  bool m_set;
};

}  // namespace sys
