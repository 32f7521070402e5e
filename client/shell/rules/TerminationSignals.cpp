#include "client/shell/rules/TerminationSignals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>

namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

bool TerminationSignals::Block() {
  const sigset_t set = TerminationSet();
  return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal)) {
  const sigset_t set = TerminationSet();
  m_signals = ::signalfd(-1, &set, SFD_CLOEXEC);
  m_wake = ::eventfd(0, EFD_CLOEXEC);
  if (m_signals >= 0 && m_wake >= 0) m_thread.Start([this](sys::WorkerThread& self) { watch(self.Token()); });
}

TerminationSignals::~TerminationSignals() {
  if (m_thread.Running()) {
    m_thread.RequestStop();
    const uint64_t one = 1;
    if (::write(m_wake, &one, sizeof one) < 0) {
      // The eventfd's counter cannot overflow from one write: nothing to do.
    }
    m_thread.Join();
  }
  if (m_signals >= 0) ::close(m_signals);
  if (m_wake >= 0) ::close(m_wake);
}

void TerminationSignals::watch(std::stop_token stop) {
  pollfd fds[2] = {{m_signals, POLLIN, 0}, {m_wake, POLLIN, 0}};
  while (!stop.stop_requested()) {
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(m_signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info) && m_onSignal)
        m_onSignal(static_cast<int>(info.ssi_signo));
    }
  }
}
