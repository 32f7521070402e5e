#include "sys/Event.h"

namespace sys {

void Event::Set() {
  {
    std::lock_guard lock(m_mutex);
    m_set = true;
  }
  if (m_auto)
    m_cond.notify_one();
  else
    m_cond.notify_all();
}

void Event::ResetEvent() {
  std::lock_guard lock(m_mutex);
  m_set = false;
}

void Event::Wait() {
  std::unique_lock lock(m_mutex);
  m_cond.wait(lock, [this] { return m_set; });
  if (m_auto) m_set = false;
}

bool Event::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  if (!m_cond.wait_for(lock, timeout, [this] { return m_set; })) return false;
  if (m_auto) m_set = false;
  return true;
}

bool Event::IsSet() {
  std::lock_guard lock(m_mutex);
  bool was = m_set;
  if (m_auto) m_set = false;
  return was;
}

}  // namespace sys
