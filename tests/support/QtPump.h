// Runs the test's Qt event loop until `done` holds or `timeout` has passed;
// whether it held. For window tests whose answers come through the loop
// (timers, posted calls, a server's replies on the window thread).
#pragma once

#include <QApplication>
#include <chrono>
#include <functional>

namespace testsupport {

inline bool Pump(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace testsupport
