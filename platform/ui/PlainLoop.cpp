#include "ui/PlainLoop.h"

namespace ui {

PlainLoop::PlainLoop(MessageWindow& window) : m_window(window) { m_window.SetDriver(this); }

PlainLoop::~PlainLoop() { m_window.SetDriver(nullptr); }

void PlainLoop::Run() {
  m_window.BindThread();
  for (;;) {
    m_window.DispatchPending();
    std::unique_lock lock(m_lock);
    if (m_quit) return;
    if (m_woken || m_window.HasPending()) {
      m_woken = false;
      continue;
    }
    const auto due = m_window.NextTimerDue();
    if (due)
      m_cond.wait_until(lock, *due, [this] { return m_woken || m_quit; });
    else
      m_cond.wait(lock, [this] { return m_woken || m_quit; });
    m_woken = false;
  }
}

void PlainLoop::Quit() {
  std::lock_guard lock(m_lock);
  m_quit = true;
  m_cond.notify_all();
}

void PlainLoop::Wake() {
  std::lock_guard lock(m_lock);
  m_woken = true;
  m_cond.notify_all();
}

}  // namespace ui
