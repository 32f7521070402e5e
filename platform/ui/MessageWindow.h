// The window messages of the programs: a window object with a table of
// handlers by message id (the message map), one queue of posted and sent
// messages that runs on the window thread in order, and timers by id.
//
// - Post queues a message from any thread. Its payload belongs to the
//   message: the handler may take it, and it is freed on every path (also
//   when the window is closed or no handler is registered).
// - Send from the window thread calls the handler at once. From another
//   thread it queues the message and waits for the handler's result; a stop
//   request on the caller's stop token, or the window closing, ends the wait
//   with no result while the message has not started. So a thread that is
//   being stopped and joined by the window thread never hangs in a Send.
//   A handler that has started runs to its end first (the window thread is
//   then busy with it and cannot be the one that joins the sender).
// - SetTimer(id) starts the timer or restarts it: the next tick is one
//   period after the latest call. Ticks run on the window thread.
//
// The window knows no event loop. A binding (PlainLoop for tests and
// headless programs, QtLoopBinding for the Qt programs) is told through
// Driver::Wake when work is waiting or the next timer changed, and runs
// DispatchPending on the window thread.
#pragma once

#include <any>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <unordered_map>

namespace ui {

using Clock = std::chrono::steady_clock;

struct Message {
  uint32_t id = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
  std::any payload;  // owned by the message

  // The payload as a T, or null when it holds something else or nothing.
  template <class T>
  T* Payload() {
    return std::any_cast<T>(&payload);
  }
};

using Handler = std::function<intptr_t(Message&)>;
using TimerHandler = std::function<void(uint32_t timerId)>;

// What a binding offers the window: a wake-up from any thread. Wake must
// not block and must not call back into the window on the calling thread.
class Driver {
 public:
  virtual ~Driver() = default;
  virtual void Wake() = 0;
};

class MessageWindow {
 public:
  using Now = std::function<Clock::time_point()>;

  // `now` is the clock of the timers (the monotonic clock by default; tests
  // give a clock of their own and call DispatchPending themselves).
  explicit MessageWindow(Now now = {});
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // --- Set-up (before messages flow).
  void SetDriver(Driver* driver);
  // The calling thread becomes the window thread (the binding calls this
  // on the thread that runs its loop).
  void BindThread();
  bool OnWindowThread() const;
  void On(uint32_t id, Handler handler);
  void OnTimer(TimerHandler handler);

  // --- Any thread.
  // False when the window is closed (the payload is freed at once).
  bool Post(uint32_t id, intptr_t wParam = 0, intptr_t lParam = 0, std::any payload = {});
  // The handler's result (0 when no handler is registered), or nullopt when
  // the wait was cancelled by `stop` or by the window closing before the
  // handler started.
  std::optional<intptr_t> Send(uint32_t id, intptr_t wParam = 0, intptr_t lParam = 0, std::any payload = {},
                               std::stop_token stop = {});
  void SetTimer(uint32_t id, std::chrono::milliseconds period);
  void KillTimer(uint32_t id);
  bool IsTimerActive(uint32_t id) const;
  // Drops every waiting message (their payloads are freed), cancels every
  // waiting Send and every timer; later Posts and Sends fail at once.
  void Close();
  bool IsClosed() const;

  // --- The binding, on the window thread.
  // Runs the messages that were waiting when it was called, in order, then
  // the timers that are due. Returns how many messages and ticks ran.
  size_t DispatchPending();
  // When the next timer is due; nullopt without timers.
  std::optional<Clock::time_point> NextTimerDue() const;
  // True while messages wait.
  bool HasPending() const;

 private:
  struct Call;  // a waiting Send
  struct Item {
    Message message;
    std::shared_ptr<Call> call;  // null for a posted message
  };
  struct Timer {
    std::chrono::milliseconds period{0};
    Clock::time_point due;
    uint64_t generation = 0;
  };

  intptr_t Run(Message& message);
  void WakeDriver();
  Clock::time_point Time() const;

  Now m_now;
  mutable std::mutex m_lock;
  Driver* m_driver = nullptr;
  std::thread::id m_thread;
  bool m_closed = false;
  std::deque<Item> m_queue;
  std::unordered_map<uint32_t, Handler> m_handlers;
  TimerHandler m_timerHandler;
  std::map<uint32_t, Timer> m_timers;
  uint64_t m_timerGeneration = 0;
};

}  // namespace ui
