#include "sys/WorkerThread.h"

namespace sys {

bool WorkerThread::Start(std::function<void(WorkerThread&)> body) {
  if (m_thread.joinable()) return false;
  m_stop.ResetEvent();
  m_source = std::stop_source();
  m_thread = std::jthread([this, body = std::move(body)] { body(*this); });
  return true;
}

void WorkerThread::RequestStop() {
  m_source.request_stop();
  m_stop.Set();
}

void WorkerThread::Stop() {
  if (!m_thread.joinable()) return;
  RequestStop();
  Join();
}

void WorkerThread::Join() {
  if (!m_thread.joinable()) return;
  if (m_thread.get_id() == std::this_thread::get_id()) {
    m_thread.detach();  // a worker that stops itself cannot join itself
    return;
  }
  m_thread.join();
}

}  // namespace sys
