// Binds a MessageWindow to Qt's event loop: messages and timer ticks run on
// the thread of the QObject (the GUI thread of the programs) as queued
// events, and one single-shot QTimer waits for the next due window timer.
// Create it on that thread, before messages flow, and keep it while the
// window is used.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>

#include "ui/MessageWindow.h"

namespace ui {

class QtLoopBinding : public QObject, public Driver {
 public:
  explicit QtLoopBinding(MessageWindow& window, QObject* parent = nullptr);
  ~QtLoopBinding() override;

  void Wake() override;

 private:
  void Dispatch();
  void ScheduleTimer();

  MessageWindow& m_window;
  QTimer m_timer;
  std::atomic<bool> m_queued{false};
};

}  // namespace ui
