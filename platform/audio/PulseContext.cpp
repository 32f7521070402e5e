#include "audio/PulseContext.h"

namespace audio {

PulseContext::PulseContext() = default;

PulseContext::~PulseContext() { Disconnect(); }

void PulseContext::stateCallback(pa_context*, void* self) { static_cast<PulseContext*>(self)->Notify(); }

void PulseContext::Notify() {
  {
    std::lock_guard lock(m_waitLock);
    ++m_notifies;
  }
  m_waitCond.notify_all();
}

void PulseContext::SuccessCallback(pa_context*, int, void* self) {
  static_cast<PulseContext*>(self)->Notify();
}

bool PulseContext::OnLoopThread() { return m_loop && pa_threaded_mainloop_in_thread(m_loop); }

bool PulseContext::Connect(const std::string& clientName, std::chrono::milliseconds timeout) {
  Disconnect();
  m_error.clear();
  m_loop = pa_threaded_mainloop_new();
  if (!m_loop) {
    m_error = "cannot make the sound server's main loop";
    return false;
  }
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, clientName.c_str());
  m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), clientName.c_str(), props);
  pa_proplist_free(props);
  if (!m_context) {
    m_error = "cannot make a sound server context";
    Disconnect();
    return false;
  }
  pa_context_set_state_callback(m_context, &PulseContext::stateCallback, this);
  if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      pa_threaded_mainloop_start(m_loop) < 0) {
    m_error = std::string("no sound server: ") + pa_strerror(pa_context_errno(m_context));
    Disconnect();
    return false;
  }
  bool ready = false;
  {
    Lock lock(*this);
    WaitLocked(
        [&] {
          return !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) ||
                 pa_context_get_state(m_context) == PA_CONTEXT_READY;
        },
        timeout);
    ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
    if (!ready) m_error = std::string("no sound server: ") + pa_strerror(pa_context_errno(m_context));
  }
  if (!ready) Disconnect();
  return ready;
}

void PulseContext::Disconnect() {
  if (m_loop) pa_threaded_mainloop_stop(m_loop);
  if (m_context) {
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
  }
  if (m_loop) {
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
  }
}

bool PulseContext::Connected() {
  if (!m_context) return false;
  Lock lock(*this);
  return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

std::string PulseContext::ServerError() {
  if (!m_context) return "not connected";
  return pa_strerror(pa_context_errno(m_context));
}

bool PulseContext::WaitLocked(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (!m_context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) return done();
    if (std::chrono::steady_clock::now() >= deadline) return false;
    uint64_t seen;
    {
      std::lock_guard lock(m_waitLock);
      seen = m_notifies;
    }
    pa_threaded_mainloop_unlock(m_loop);
    {
      std::unique_lock lock(m_waitLock);
      m_waitCond.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + 20ms),
                            [&] { return m_notifies != seen; });
    }
    pa_threaded_mainloop_lock(m_loop);
  }
}

bool PulseContext::WaitOperationLocked(pa_operation* op, std::chrono::milliseconds timeout) {
  if (!op) return false;
  const bool finished =
      WaitLocked([&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, timeout) &&
      pa_operation_get_state(op) == PA_OPERATION_DONE;
  if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
  pa_operation_unref(op);
  return finished;
}

}  // namespace audio
