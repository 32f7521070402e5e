// A member of the end-to-end runs: tandora-probe with the client's audio
// engine on the sound server's devices, in a process of its own (the echo
// processor is process-wide), its command input a pipe the caller holds.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace audiotest {

class AudioMember {
 public:
  AudioMember() = default;
  ~AudioMember() { Stop(); }
  AudioMember(const AudioMember&) = delete;
  AudioMember& operator=(const AudioMember&) = delete;

  // Starts `probe` with `args` (after the program's name), its output in
  // `output`.
  void Start(const std::string& probe, const std::vector<std::string>& args,
             const std::filesystem::path& output);
  // Until its audio started and its audio connection is up.
  bool WaitReady(std::chrono::milliseconds timeout) const;
  // Subscribes to each of `peers` again every 300 ms until it heard as
  // many senders: the server keeps no subscription that comes before the
  // other's audio connection.
  bool SubscribeUntilHeard(const std::vector<std::string>& peers, std::chrono::milliseconds timeout) const;

  std::string Out() const;
  bool Printed(const std::string& text) const { return Out().find(text) != std::string::npos; }
  pid_t Pid() const { return m_pid; }
  // SIGTERM, then SIGKILL after 5 s.
  void Stop();

 private:
  std::filesystem::path m_output;
  pid_t m_pid = -1;
  int m_input = -1;
};

}  // namespace audiotest
