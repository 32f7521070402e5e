// Small fixtures shared by the tests: a temporary folder that removes itself,
// waiting on a condition with a deadline, reading a whole file, and starting
// a program with its output in a file and owning it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace testsupport {

// Whether this build runs under AddressSanitizer: its allocator keeps freed
// memory in quarantine, so resident sizes say nothing of the program's own
// use, and everything runs a few times slower.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif
// Deadlines for work the program does under a load the test makes: longer
// in a sanitizer build.
inline constexpr int kSlowdown = kAddressSanitizer ? 4 : 1;

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

// Polls `done` until it is true or `timeout` has passed; returns its last value.
// The poll interval is short, so a test never waits longer than the event takes.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll = std::chrono::milliseconds(2));

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

// Ties a child to the test: made before the fork, `InChild` right after it
// in the child makes the kernel kill the child when the test process dies,
// so a test killed on its time-out leaves no server or display behind. The
// kernel follows the forking thread, not the process, so only a child forked
// on the main thread is tied (one forked elsewhere would die with its thread).
class ParentTie {
 public:
  ParentTie();
  // Async-signal-safe: only system calls.
  void InChild() const;

 private:
  pid_t m_parent;
  bool m_mainThread;
};

// Starts `args[0]` with `args` as its arguments, its standard output (and,
// with `errorsToo`, its error output) in `output`, made afresh. The child's
// id, or -1 when no process could be made; a program that cannot be run
// exits with 127.
pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& output, bool errorsToo = true);
// The same with the child's standard input a pipe: `*input` is its write
// end (closed in later children; closing it ends the child's input).
pid_t spawnWithInput(const std::vector<std::string>& args, const std::filesystem::path& output, int* input);

// A child process the test owns: its end seen without blocking, killed
// (SIGKILL) when the object goes or another child is adopted.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Takes over `pid` (from spawn, say); false for no process (-1).
  bool Adopt(pid_t pid);
  bool Running();
  bool Signal(int signalNumber);
  // The exit code (-1 - signal when killed by one); nullopt while it still
  // runs at the deadline, or when no child ever ran.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  void Kill();

 private:
  pid_t m_pid = -1;
  std::optional<int> m_status;
};

// Moves this process into a network namespace of its own with its
// loopback up (once; needs root), so that the fixed ports it binds meet no
// other test's. False when that is not possible.
bool enterOwnNetworkNamespace();

// The CPU seconds a process has used so far: the run times of all its
// threads.
double processCpuSeconds(pid_t pid);

}  // namespace testsupport
