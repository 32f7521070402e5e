#include "AudioMember.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestSupport.h"

namespace audiotest {

using namespace std::chrono_literals;

namespace {

// What a member prints once its audio connection is up.
constexpr const char* kAudioConnected = "system 音频信道已经连接";

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace

void AudioMember::Start(const std::string& probe, const std::vector<std::string>& args,
                        const std::filesystem::path& output) {
  Stop();
  // A member that ended does not end its caller when it is written to.
  ::signal(SIGPIPE, SIG_IGN);
  m_output = output;
  // The child truncates its output only once it runs: an earlier member's
  // lines in the same file must not be read as this one's.
  std::error_code ignored;
  std::filesystem::remove(output, ignored);
  std::vector<std::string> all = {probe};
  all.insert(all.end(), args.begin(), args.end());
  m_pid = testsupport::spawnWithInput(all, output, &m_input);
}

bool AudioMember::WaitReady(std::chrono::milliseconds timeout) const {
  return m_pid > 0 && testsupport::waitUntil(
                          [&] {
                            const std::string out = Out();
                            return out.find("audio ready") != std::string::npos &&
                                   out.find(kAudioConnected) != std::string::npos;
                          },
                          timeout, 10ms);
}

bool AudioMember::SubscribeUntilHeard(const std::vector<std::string>& peers,
                                      std::chrono::milliseconds timeout) const {
  return m_pid > 0 &&
         testsupport::waitUntil(
             [&] {
               if (Occurrences(Out(), "audio from ") >= peers.size()) return true;
               std::string lines;
               for (const std::string& peer : peers) lines += "subscribe audio " + peer + "\n";
               return ::write(m_input, lines.data(), lines.size()) < 0;  // ended: give up
             },
             timeout, 300ms) &&
         Occurrences(Out(), "audio from ") >= peers.size();
}

std::string AudioMember::Out() const { return testsupport::readFile(m_output); }

void AudioMember::Stop() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    if (!testsupport::waitUntil([&] { return ::waitpid(m_pid, nullptr, WNOHANG) == m_pid; }, 5s)) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  if (m_input >= 0) ::close(m_input);
  m_pid = m_input = -1;
}

}  // namespace audiotest
