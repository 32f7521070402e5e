// A child of the test binary itself that plays one part of a test (a
// program's start-up with its window, say) and is driven by line commands:
// the test writes one command line to its standard input and reads one
// reply line from its standard output, each with a deadline. Each command
// carries a number its reply repeats, so a reply that came too late is
// never taken for the next one's. The binary's
// own main sees the arguments and runs the part; its
// standard error goes to a log file. Fields of a line are separated by
// tabs; EscapeField keeps tabs, line ends and backslashes inside a field.
// The test ignores SIGPIPE, so that a child that died only fails an Ask.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

class SelfProcess {
 public:
  SelfProcess() = default;
  ~SelfProcess();  // kills a child still running
  SelfProcess(const SelfProcess&) = delete;
  SelfProcess& operator=(const SelfProcess&) = delete;

  // Starts this binary with `args` (argv[1] on), its standard error
  // appended to `log`. False when it cannot be started.
  bool Start(const std::vector<std::string>& args, const std::filesystem::path& log);
  // Sends `command` and returns its reply; nullopt at the deadline or once
  // the child has ended.
  std::optional<std::string> Ask(const std::string& command,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Asks again until `done` holds for the reply or the deadline; the last
  // reply (nullopt when none came).
  std::optional<std::string> AskUntil(const std::string& command,
                                      const std::function<bool(const std::string&)>& done,
                                      std::chrono::milliseconds timeout);
  bool Running() { return m_child.Running(); }
  // The exit status (-1 - signal when killed); nullopt at the deadline.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout) { return m_child.WaitExit(timeout); }
  void Kill();

 private:
  std::optional<std::string> readLine(std::chrono::steady_clock::time_point deadline);

  ChildProcess m_child;
  int m_in = -1, m_out = -1;  // the child's standard input and output
  std::string m_buffer;
  uint64_t m_sequence = 0;
};

// The child's side: the reply line to one command line; `answer` gets the
// command without its number and gives the reply without it.
std::string ReplyTo(std::string_view line,
                    const std::function<std::string(const std::string& command)>& answer);

std::string EscapeField(std::string_view field);
std::string UnescapeField(std::string_view field);
// The tab-separated fields of a line, unescaped.
std::vector<std::string> SplitFields(std::string_view line);
// The fields escaped and joined by tabs.
std::string JoinFields(const std::vector<std::string>& fields);

}  // namespace testsupport
