// A helper program of the client run at arm's length: started with
// posix_spawn from an argument vector (no shell), in a process group of its
// own, with an address-space and a CPU limit, its standard input and output
// on pipes when asked and every other descriptor of the client closed. The
// owner waits for it with a deadline; Kill ends the whole group, and the
// destructor kills what still runs, so nothing the child started outlives
// its owner.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace office {

struct Limits {
  uint64_t addressSpaceBytes = 0;  // 0: none
  uint64_t cpuSeconds = 0;         // 0: none
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is looked up in PATH unless it holds a '/'. With `pipes`, In()
  // writes the child's standard input and Out() reads its standard output;
  // otherwise both are /dev/null. Its standard error goes to /dev/null.
  // `environment` ("NAME=value") replaces or adds to the client's own.
  // False with errno's text in `error` (ENOENT: no such program).
  bool Start(const std::vector<std::string>& argv, const Limits& limits, bool pipes, std::string& error,
             int* errorNumber = nullptr, const std::vector<std::string>& environment = {});
  bool Running() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  int In() const { return m_in; }
  int Out() const { return m_out; }
  void CloseIn();

  // The exit status (as waitpid gives it) once the child has ended within
  // `timeout`; nullopt when it still runs. The rest of its group is killed
  // once it has ended.
  // Also nullopt once `stop` is asked.
  std::optional<int> Wait(std::chrono::milliseconds timeout, std::stop_token stop = {});
  // SIGKILL to the whole group, then the child is reaped.
  void Kill();

 private:
  void closePipes();

  pid_t m_pid = -1;
  int m_pidfd = -1;
  int m_in = -1, m_out = -1;
};

// True when no process of group `group` is alive (zombies aside).
bool GroupGone(pid_t group);

}  // namespace office
