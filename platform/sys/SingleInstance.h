// One running instance of a program in one place. The place is either a
// name of the user (a socket in the abstract namespace, named after the
// program and the user id: it goes with the process, so no stale file is
// ever left behind) or a folder (a lock file held for the life of the
// process, and a socket beside it, or, where the folder's path is too long
// for a socket's, an abstract name made from the user id and the path). The
// first start acquires the place and
// serves later starts: each asks with one line and gets the first's answer.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "sys/WorkerThread.h"

namespace sys {

class SingleInstance {
 public:
  // The answer to a later start's request ("" for none); runs on the
  // listener's thread, and `stop` is requested when the listener stops.
  using Handler = std::function<std::string(const std::string& request, std::stop_token stop)>;

  // Per user: `name` such as "Tandora.exe"; the socket name adds the user id.
  struct ForUser {
    std::string name;
  };
  // Per folder: <folder>/<name>.lock and <folder>/<name>.sock.
  struct InFolder {
    std::string folder;
    std::string name;
  };
  explicit SingleInstance(const ForUser& place);
  explicit SingleInstance(const InFolder& place);

  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();  // stops the listener and gives the place up

  // Takes the place; false when another process holds it (or it cannot be
  // made).
  bool Acquire();
  // Serves later starts; needs the place.
  bool Listen(Handler handler);
  void Stop();
  // As a later start: the holder's answer to `request` ("" when it gave
  // none within `timeout`), or nullopt when nobody listens.
  std::optional<std::string> Ask(const std::string& request,
                                 std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const;

 private:
  void serve(std::stop_token stop);

  std::string m_lockPath;  // empty for the abstract name, whose socket is the lock
  std::string m_address;   // socket path, or the abstract name without its zero byte
  bool m_abstract;         // the lock is the bound abstract name (per user)
  bool m_abstractSocket;   // the socket's address is an abstract name
  int m_lockFd = -1;
  int m_listenFd = -1;  // the abstract name's socket is bound by Acquire
  int m_wake[2] = {-1, -1};
  Handler m_handler;
  WorkerThread m_thread;
};

}  // namespace sys
