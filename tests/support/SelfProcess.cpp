#include "support/SelfProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace testsupport {

SelfProcess::~SelfProcess() { Kill(); }

bool SelfProcess::Start(const std::vector<std::string>& args, const std::filesystem::path& log) {
  if (m_child.Running()) return false;
  Kill();  // the pipes of a child that has ended
  m_buffer.clear();
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  std::vector<std::string> all = {"/proc/self/exe"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string logPath = log.string();
  posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return false;
  }
  m_child.Adopt(pid);
  m_in = in[1];
  m_out = out[0];
  return true;
}

std::optional<std::string> SelfProcess::readLine(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (const size_t end = m_buffer.find('\n'); end != std::string::npos) {
      std::string line = m_buffer.substr(0, end);
      m_buffer.erase(0, end + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || m_out < 0) return std::nullopt;
    pollfd p{m_out, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t got = ::read(m_out, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;  // the child ended
    m_buffer.append(chunk, static_cast<size_t>(got));
  }
}

std::optional<std::string> SelfProcess::Ask(const std::string& command, std::chrono::milliseconds timeout) {
  if (m_in < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::string number = std::to_string(++m_sequence);
  const std::string line = number + "\t" + command + "\n";
  for (size_t sent = 0; sent < line.size();) {
    const ssize_t n = ::write(m_in, line.data() + sent, line.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    sent += static_cast<size_t>(n);
  }
  // Replies to earlier commands that came too late are passed over.
  for (;;) {
    std::optional<std::string> reply = readLine(deadline);
    if (!reply) return std::nullopt;
    const size_t tab = reply->find('\t');
    if (reply->substr(0, tab) != number) continue;
    return tab == std::string::npos ? std::string() : reply->substr(tab + 1);
  }
}

std::string ReplyTo(std::string_view line,
                    const std::function<std::string(const std::string& command)>& answer) {
  const size_t tab = line.find('\t');
  const std::string number(line.substr(0, tab));
  return number + "\t" +
         answer(tab == std::string_view::npos ? std::string() : std::string(line.substr(tab + 1)));
}

std::optional<std::string> SelfProcess::AskUntil(const std::string& command,
                                                 const std::function<bool(const std::string&)>& done,
                                                 std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<std::string> last;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return last;
    std::optional<std::string> reply = Ask(command, left);
    if (!reply) return last;
    last = std::move(reply);
    if (done(*last)) return last;
    // The child answers at once; give its event loop a moment between asks.
    pollfd none{-1, 0, 0};
    ::poll(&none, 0, 20);
  }
}

void SelfProcess::Kill() {
  m_child.Kill();
  if (m_in >= 0) ::close(m_in);
  if (m_out >= 0) ::close(m_out);
  m_in = m_out = -1;
}

std::string EscapeField(std::string_view field) {
  std::string out;
  for (char c : field) switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  return out;
}

std::string UnescapeField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char c = field[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> out;
  for (;;) {
    const size_t tab = line.find('\t');
    out.push_back(UnescapeField(line.substr(0, tab)));
    if (tab == std::string_view::npos) return out;
    line.remove_prefix(tab + 1);
  }
}

std::string JoinFields(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += '\t';
    out += EscapeField(fields[i]);
  }
  return out;
}

}  // namespace testsupport
