#include "ui/QtLoopBinding.h"

#include <QMetaObject>

namespace ui {

QtLoopBinding::QtLoopBinding(MessageWindow& window, QObject* parent) : QObject(parent), m_window(window) {
  m_timer.setSingleShot(true);
  m_timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Dispatch(); });
  m_window.BindThread();
  m_window.SetDriver(this);
  if (m_window.HasPending() || m_window.NextTimerDue()) Wake();
}

QtLoopBinding::~QtLoopBinding() { m_window.SetDriver(nullptr); }

void QtLoopBinding::Wake() {
  // One queued dispatch at a time is enough: it runs all that waits.
  if (m_queued.exchange(true)) return;
  QMetaObject::invokeMethod(
      this, [this] { Dispatch(); }, Qt::QueuedConnection);
}

void QtLoopBinding::Dispatch() {
  m_queued.store(false);
  m_window.DispatchPending();
  if (m_window.HasPending()) Wake();
  ScheduleTimer();
}

void QtLoopBinding::ScheduleTimer() {
  const auto due = m_window.NextTimerDue();
  if (!due) {
    m_timer.stop();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
  m_timer.start(static_cast<int>(std::max<int64_t>(0, wait.count())));
}

}  // namespace ui
