#include "common/util/CLogFile.h"

#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "common/util/ProgramFolder.h"
#include "common/util/TextBytes.h"

namespace {

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using Converter = std::unique_ptr<void, IconvCloser>;

std::tm localNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Standard output may be a pipe whose reader is gone: SIGPIPE is held back
// for this thread while writing and a signal raised by the write is taken
// away, so a log line never ends the program.
void echoToStandardOutput(std::string_view bytes) {
  sigset_t pipeOnly, old, pending;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  std::fflush(stdout);  // keep the order of lines others print
  writeAll(STDOUT_FILENO, bytes);
  if (!wasPending) {
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
      timespec zero{};
      sigtimedwait(&pipeOnly, nullptr, &zero);
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void LogArgument::AppendTo(std::string& out) const {
  if (!m_isText) {
    out += std::to_string(m_number);
    return;
  }
  // Control characters are shown escaped, so a text from outside can never
  // end a line and start an entry of its own.
  static const char kHex[] = "0123456789ABCDEF";
  for (const char c : m_text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) {
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
}

CLogFile::CLogFile() : m_clock(&localNow) {}

CLogFile::~CLogFile() = default;

void CLogFile::SetFileName(std::string_view fileName) {
  if (fileName.empty()) return;
  std::string path = ProgramFolder::Resolve(fileName);
  std::lock_guard<std::mutex> lock(m_lock);
  m_path = std::move(path);
}

std::string CLogFile::GetPath() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_path;
}

void CLogFile::SetClock(Clock clock) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_clock = clock ? std::move(clock) : Clock(&localNow);
}

void CLogFile::SetEcho(bool echo) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_echo = echo;
}

std::string CLogFile::FormatMessage(std::string_view format, std::span<const LogArgument> args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (++i == format.size()) break;
    if ((format[i] == 'd' || format[i] == 's') && next < args.size()) args[next++].AppendTo(out);
  }
  return out;
}

std::string CLogFile::FormatStamp(const std::tm& t) {
  return "【" + std::to_string(t.tm_year + 1900) + "-" + std::to_string(t.tm_mon + 1) + "-" +
         std::to_string(t.tm_mday) + "  " + std::to_string(t.tm_hour) + ":" + std::to_string(t.tm_min) + ":" +
         std::to_string(t.tm_sec) + "】\r\n";
}

std::string CLogFile::ToFileEncoding(std::string_view text) {
  // iconv keeps state per handle: one per thread, opened on first use.
  static thread_local Converter converter = [] {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    return Converter(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
  }();
  if (!converter) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : textbytes::Utf8Length(text, i);
    if (n <= 1) {
      out += text[i++];  // ASCII, or a byte that is not UTF-8: kept as it is
      continue;
    }
    char in[4], buf[8];
    for (size_t k = 0; k < n; ++k) in[k] = text[i + k];
    char* inPtr = in;
    char* outPtr = buf;
    size_t inLeft = n, outLeft = sizeof buf;
    if (iconv(static_cast<iconv_t>(converter.get()), &inPtr, &inLeft, &outPtr, &outLeft) ==
        static_cast<size_t>(-1)) {
      iconv(static_cast<iconv_t>(converter.get()), nullptr, nullptr, nullptr, nullptr);
      out += '?';
    } else {
      out.append(buf, sizeof buf - outLeft);
    }
    i += n;
  }
  return out;
}

void CLogFile::AppendToFile(std::string_view bytes) const {
  if (m_path.empty()) return;
  int fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  writeAll(fd, bytes);  // one write call: O_APPEND keeps it whole
  ::close(fd);
}

void CLogFile::WriteEntry(std::string_view format, std::span<const LogArgument> args) noexcept {
  try {
    std::lock_guard<std::mutex> lock(m_lock);
    std::string message = FormatMessage(format, args);
    if (message.empty()) return;
    std::string entry = FormatStamp(m_clock()) + message + "\r\n";
    AppendToFile(ToFileEncoding(entry));
    if (m_echo) echoToStandardOutput(entry);
  } catch (...) {
    // Out of memory or a failing clock: the entry is lost, the program goes on.
  }
}

void CLogFile::WriteText(std::string_view text) noexcept {
  try {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!text.empty()) AppendToFile(ToFileEncoding(text));
  } catch (...) {
  }
}
