// The ONVIF query of a camera's stream addresses (QueryStreamUris) on a
// thread of its own, so that the window never waits for a camera: each of
// its requests may take its 10 s time-outs. One query at a time.
//
// Threads: the owner's thread starts queries and destroys the object (which
// waits for a query that runs); `done` is called on the query's thread.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/media/camera/OnvifDiscovery.h"
#include "sys/WorkerThread.h"

class OnvifQueryThread {
 public:
  // The addresses the query found, in the profiles' order (nullopt: no
  // profile was found).
  using Done = std::function<void(std::optional<std::vector<std::string>> found)>;

  OnvifQueryThread() = default;
  ~OnvifQueryThread() { m_thread.Stop(); }
  OnvifQueryThread(const OnvifQueryThread&) = delete;
  OnvifQueryThread& operator=(const OnvifQueryThread&) = delete;

  // False while a query runs.
  bool Start(std::string deviceAddress, OnvifCredentials who, Done done);
  bool Busy() const { return m_busy.load(); }

 private:
  std::atomic<bool> m_busy{false};
  sys::WorkerThread m_thread;
};
