// One connection to the sound server on a threaded main loop of its own.
// Every wait has a deadline: a server that is missing, dies or stops
// answering turns into a failed call, never a hang. The loop's own thread
// runs the stream callbacks of the objects built on it.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace audio {

using namespace std::chrono_literals;

class PulseContext {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout = 3000ms;

  PulseContext();
  ~PulseContext();
  PulseContext(const PulseContext&) = delete;
  PulseContext& operator=(const PulseContext&) = delete;

  // Connects to $PULSE_SERVER (or the default server) without starting
  // one. False with Error() set when no server answers in time.
  bool Connect(const std::string& clientName, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Ends the connection and the loop's thread. Not on the loop's thread.
  void Disconnect();
  bool Connected();

  pa_context* Context() { return m_context; }
  pa_threaded_mainloop* Loop() { return m_loop; }
  const std::string& Error() const { return m_error; }
  // The server's last error text.
  std::string ServerError();

  // Holds the loop's lock (callbacks do not run meanwhile).
  class Lock {
   public:
    explicit Lock(PulseContext& c) : m_loop(c.m_loop) { pa_threaded_mainloop_lock(m_loop); }
    ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* m_loop;
  };

  // With the loop locked: waits until `done` is true, the context fails or
  // the deadline passes. The loop is unlocked while waiting.
  bool WaitLocked(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // With the loop locked: waits for `op` to finish (unreferenced here).
  // False when it did not finish in time (it is then cancelled).
  bool WaitOperationLocked(pa_operation* op, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Wakes a waiter; callbacks call it after changing what a wait looks at.
  void Notify();

  bool OnLoopThread();
  // A completion callback for operations without a result: wakes the
  // waiter (userdata: the PulseContext).
  static void SuccessCallback(pa_context*, int success, void* self);

 private:
  static void stateCallback(pa_context* c, void* self);

  pa_threaded_mainloop* m_loop = nullptr;
  pa_context* m_context = nullptr;
  std::string m_error;
  std::mutex m_waitLock;
  std::condition_variable m_waitCond;
  uint64_t m_notifies = 0;  // guarded by m_waitLock
};

// Sample formats of the layer: 16 kHz mono signed 16-bit for the
// microphone and the speakers; blocks of 1920 bytes (60 ms).
constexpr int kRateHz = 16000;
constexpr size_t kBlockBytes = 1920;

}  // namespace audio
