#include "client/media/camera/OnvifQueryThread.h"

bool OnvifQueryThread::Start(std::string deviceAddress, OnvifCredentials who, Done done) {
  if (m_busy.exchange(true)) return false;
  m_thread.Join();  // the last query's thread, already at its end
  const bool started = m_thread.Start([this, address = std::move(deviceAddress), who = std::move(who),
                                       done = std::move(done)](sys::WorkerThread&) {
    std::vector<std::string> found;
    std::optional<std::vector<std::string>> result;
    if (QueryStreamUris(address, who, found)) result = std::move(found);
    m_busy = false;
    if (done) done(std::move(result));
  });
  if (!started) m_busy = false;
  return started;
}
