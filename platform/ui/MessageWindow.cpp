#include "ui/MessageWindow.h"

#include <algorithm>
#include <vector>

namespace ui {

// A Send waiting on another thread. Its state moves Queued -> Running ->
// Done, or Queued -> Cancelled; only a queued call can be cancelled.
struct MessageWindow::Call {
  enum class State { Queued, Running, Done, Cancelled };
  std::mutex lock;
  std::condition_variable cond;
  State state = State::Queued;
  intptr_t result = 0;

  // Cancels a call that has not started; true when it is cancelled now or was.
  bool Cancel() {
    std::lock_guard guard(lock);
    if (state == State::Queued) state = State::Cancelled;
    cond.notify_all();
    return state == State::Cancelled;
  }
  // Called by the window thread before it runs the handler.
  bool Start() {
    std::lock_guard guard(lock);
    if (state != State::Queued) return false;
    state = State::Running;
    return true;
  }
  void Finish(intptr_t value) {
    std::lock_guard guard(lock);
    result = value;
    state = State::Done;
    cond.notify_all();
  }
};

MessageWindow::MessageWindow(Now now) : m_now(std::move(now)) {}

MessageWindow::~MessageWindow() { Close(); }

void MessageWindow::SetDriver(Driver* driver) {
  std::lock_guard guard(m_lock);
  m_driver = driver;
}

void MessageWindow::BindThread() {
  std::lock_guard guard(m_lock);
  m_thread = std::this_thread::get_id();
}

bool MessageWindow::OnWindowThread() const {
  std::lock_guard guard(m_lock);
  return m_thread == std::this_thread::get_id();
}

void MessageWindow::On(uint32_t id, Handler handler) {
  std::lock_guard guard(m_lock);
  m_handlers[id] = std::move(handler);
}

void MessageWindow::OnTimer(TimerHandler handler) {
  std::lock_guard guard(m_lock);
  m_timerHandler = std::move(handler);
}

Clock::time_point MessageWindow::Time() const { return m_now ? m_now() : Clock::now(); }

void MessageWindow::WakeDriver() {
  Driver* driver;
  {
    std::lock_guard guard(m_lock);
    driver = m_driver;
  }
  if (driver) driver->Wake();
}

bool MessageWindow::Post(uint32_t id, intptr_t wParam, intptr_t lParam, std::any payload) {
  {
    std::lock_guard guard(m_lock);
    if (m_closed) return false;
    m_queue.push_back(Item{Message{id, wParam, lParam, std::move(payload)}, nullptr});
  }
  WakeDriver();
  return true;
}

std::optional<intptr_t> MessageWindow::Send(uint32_t id, intptr_t wParam, intptr_t lParam, std::any payload,
                                            std::stop_token stop) {
  Message message{id, wParam, lParam, std::move(payload)};
  if (stop.stop_requested()) return std::nullopt;
  if (OnWindowThread()) {
    if (IsClosed()) return std::nullopt;
    return Run(message);
  }
  auto call = std::make_shared<Call>();
  {
    std::lock_guard guard(m_lock);
    if (m_closed) return std::nullopt;
    m_queue.push_back(Item{std::move(message), call});
  }
  WakeDriver();
  // The callback runs on the thread that asks for the stop (or here, when
  // the stop was asked meanwhile).
  std::stop_callback onStop(stop, [&call] { call->Cancel(); });
  std::unique_lock wait(call->lock);
  call->cond.wait(wait,
                  [&] { return call->state == Call::State::Done || call->state == Call::State::Cancelled; });
  if (call->state == Call::State::Cancelled) return std::nullopt;
  return call->result;
}

intptr_t MessageWindow::Run(Message& message) {
  Handler handler;
  {
    std::lock_guard guard(m_lock);
    auto it = m_handlers.find(message.id);
    if (it == m_handlers.end()) return 0;
    handler = it->second;
  }
  return handler(message);
}

void MessageWindow::SetTimer(uint32_t id, std::chrono::milliseconds period) {
  if (period.count() < 1) period = std::chrono::milliseconds(1);
  {
    std::lock_guard guard(m_lock);
    if (m_closed) return;
    Timer& t = m_timers[id];
    t.period = period;
    t.due = Time() + period;
    t.generation = ++m_timerGeneration;
  }
  WakeDriver();
}

void MessageWindow::KillTimer(uint32_t id) {
  std::lock_guard guard(m_lock);
  m_timers.erase(id);
}

bool MessageWindow::IsTimerActive(uint32_t id) const {
  std::lock_guard guard(m_lock);
  return m_timers.count(id) != 0;
}

void MessageWindow::Close() {
  std::deque<Item> dropped;
  {
    std::lock_guard guard(m_lock);
    m_closed = true;
    dropped.swap(m_queue);
    m_timers.clear();
  }
  for (Item& item : dropped)
    if (item.call) item.call->Cancel();
  // `dropped` frees the payloads here, outside the lock.
}

bool MessageWindow::IsClosed() const {
  std::lock_guard guard(m_lock);
  return m_closed;
}

bool MessageWindow::HasPending() const {
  std::lock_guard guard(m_lock);
  return !m_queue.empty();
}

std::optional<Clock::time_point> MessageWindow::NextTimerDue() const {
  std::lock_guard guard(m_lock);
  std::optional<Clock::time_point> next;
  for (const auto& [id, t] : m_timers)
    if (!next || t.due < *next) next = t.due;
  return next;
}

size_t MessageWindow::DispatchPending() {
  size_t ran = 0;
  size_t waiting;
  {
    std::lock_guard guard(m_lock);
    waiting = m_queue.size();
  }
  // Only what waited at the start: a handler that posts again does not keep
  // the timers from running.
  for (; waiting > 0; --waiting) {
    Item item;
    {
      std::lock_guard guard(m_lock);
      if (m_queue.empty()) break;
      item = std::move(m_queue.front());
      m_queue.pop_front();
    }
    if (item.call) {
      if (!item.call->Start()) continue;  // the sender gave up
      item.call->Finish(Run(item.message));
    } else {
      Run(item.message);
    }
    ++ran;
  }

  // Due timers, in order of their deadlines. A tick is skipped when an
  // earlier handler killed or restarted that timer.
  const Clock::time_point now = Time();
  std::vector<std::pair<uint32_t, uint64_t>> due;
  TimerHandler onTimer;
  {
    std::lock_guard guard(m_lock);
    std::vector<std::pair<Clock::time_point, std::pair<uint32_t, uint64_t>>> order;
    for (const auto& [id, t] : m_timers)
      if (t.due <= now) order.push_back({t.due, {id, t.generation}});
    std::sort(order.begin(), order.end());
    for (auto& o : order) due.push_back(o.second);
    onTimer = m_timerHandler;
  }
  for (auto [id, generation] : due) {
    {
      std::lock_guard guard(m_lock);
      auto it = m_timers.find(id);
      if (it == m_timers.end() || it->second.generation != generation) continue;
      Timer& t = it->second;
      // The next tick one period after this one; a loop that fell far
      // behind does not run the missed ticks.
      t.due += t.period;
      if (t.due <= now) t.due = now + t.period;
    }
    if (onTimer) onTimer(id);
    ++ran;
  }
  return ran;
}

}  // namespace ui
