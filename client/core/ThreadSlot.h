// One worker thread of the client core with its stop: at most one runs at a
// time, a stop is a request the body sees through its stop token, and the
// owner joins it. Once the slot is closed nothing starts in it any more, so
// a shut-down can first ask every thread to stop, then free what they wait
// on, then join them all.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

class ThreadSlot {
 public:
  using Body = std::function<void(std::stop_token)>;

  ThreadSlot() = default;
  ~ThreadSlot();
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

  // Stops and joins the thread that runs, then starts `body`. False once
  // the slot is closed. Never call it from the slot's own thread.
  bool Start(Body body);
  // Starts `body` only while no thread of this slot runs (a finished one is
  // joined first); false when one runs or the slot is closed.
  bool StartIfIdle(Body body);
  // True from a start until the body has returned.
  bool Running() const { return m_running->load(); }
  // Asks the thread to stop and waits for it.
  void Stop();
  // Nothing starts any more; the running thread is asked to stop (not awaited).
  void Close();
  // Waits for the thread (after Close, for the shut-down's last step).
  void Join();

 private:
  bool startLocked(Body body);

  std::mutex m_startLock;  // serialises starts, stops and joins (held while joining)
  mutable std::mutex m_lock;
  std::jthread m_thread;
  bool m_closed = false;
  std::shared_ptr<std::atomic<bool>> m_running = std::make_shared<std::atomic<bool>>(false);
};
