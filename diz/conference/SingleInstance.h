// One server per program folder: a lock file held for the life of the
// process, and a local (unix) socket beside it on which a second start
// tells the running server that it was started again.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class SingleInstance {
 public:
  static constexpr const char* kLockName = "DIZ.lock";
  static constexpr const char* kSocketName = "DIZ.sock";

  explicit SingleInstance(std::string folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the folder's lock; false when another process holds it (or the
  // lock file cannot be made).
  bool Acquire();
  // Tells the process that holds the lock that a second start happened.
  // False when nobody listens.
  bool NotifyRunning(const std::string& message = "show");
  // Listens on the folder's socket; `onMessage` runs on the listener's
  // thread for every message. Needs the lock.
  bool Listen(std::function<void(const std::string&)> onMessage);
  void Stop();

 private:
  std::string socketPath() const;
  void listenThread();

  std::string m_folder;
  int m_lockFd = -1;
  int m_listenFd = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::function<void(const std::string&)> m_onMessage;
};
