// A plain event loop for a MessageWindow: the thread that calls Run becomes
// the window thread and handles messages and timer ticks until Quit. Used by
// tests and by programs that run without a display.
#pragma once

#include <condition_variable>
#include <mutex>

#include "ui/MessageWindow.h"

namespace ui {

class PlainLoop : public Driver {
 public:
  explicit PlainLoop(MessageWindow& window);
  ~PlainLoop() override;
  PlainLoop(const PlainLoop&) = delete;
  PlainLoop& operator=(const PlainLoop&) = delete;

  // Runs until Quit (a Quit before Run makes Run return at once).
  void Run();
  // Any thread.
  void Quit();
  void Wake() override;

 private:
  MessageWindow& m_window;
  std::mutex m_lock;
  std::condition_variable m_cond;
  bool m_woken = false;
  bool m_quit = false;
};

}  // namespace ui
