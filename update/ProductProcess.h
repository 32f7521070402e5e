// The installation's running program as the updater sees it: a process of
// this user whose executable (/proc/<pid>/exe) is the installation's DIZ or
// Tandora. Another installation's program, or a program of the same name
// elsewhere, is never touched.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class ProductProcess {
 public:
  // `program`: the absolute path of the installation's executable.
  explicit ProductProcess(std::string program) : m_program(std::move(program)) {}

  // The first such process, or none.
  std::optional<pid_t> Find() const;
  // SIGTERM, then up to `grace` for it to end, then SIGKILL. True when the
  // process is gone.
  bool Stop(pid_t pid, std::chrono::milliseconds grace) const;
  // Starts the program again by its absolute path.
  bool Start(const std::vector<std::string>& args, std::string* error) const;

  const std::string& Program() const { return m_program; }

 private:
  bool isOurs(pid_t pid) const;
  std::string m_program;
};
