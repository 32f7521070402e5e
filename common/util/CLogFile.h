// The programs' diagnostic log (Tandora_log.txt, DIZ_log.txt) and the speech
// transcript (RealtimeText.txt): text appended to a file in the program's
// folder from any thread.
//
// Write(format, args...) appends one entry: the local time stamp line
// "【y-m-d  h:m:s】" CR LF (no leading zeros, two blanks between date and
// time), the message, CR LF; and echoes the entry to standard output. The
// format knows "%d" (the next argument as a signed 32-bit number) and "%s"
// (the next argument as text, its control characters shown escaped as \r,
// \n, \t or \xNN); '%' with any other character writes nothing
// and takes no argument, a '%' at the end is dropped, and a message that
// comes out empty writes nothing at all. Arguments are type-checked: a
// directive without an argument writes nothing, and a number or text given
// to the other directive is written in its own form.
//
// The file is opened, appended to with one write and closed for every entry,
// so entries of threads (and of processes sharing the file) never
// interleave, earlier content is never touched, and every entry written
// survives a crash. A write never throws: a file that cannot be opened loses
// that entry only.
//
// Encoding: like every file the programs define, the log is code page 936.
// Texts arrive as UTF-8 and are converted on the way into the file; bytes
// that are not UTF-8 are taken as already converted and kept, characters the
// code page lacks become '?'. Standard output gets the UTF-8 form.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// One argument of CLogFile::Write: a number or a text (borrowed for the call).
class LogArgument {
 public:
  template <typename T>
  requires(std::is_integral_v<T> || std::is_enum_v<T>) LogArgument(T number)
      : m_isText(false), m_number(static_cast<std::int32_t>(number)) {}
  LogArgument(const char* text) : m_text(text ? text : "") {}
  LogArgument(const std::string& text) : m_text(text) {}
  LogArgument(std::string_view text) : m_text(text) {}

  void AppendTo(std::string& out) const;

 private:
  bool m_isText = true;
  std::int32_t m_number = 0;
  std::string_view m_text;
};

class CLogFile {
 public:
  // Local calendar time of an entry's stamp; tests give a fixed one.
  using Clock = std::function<std::tm()>;

  CLogFile();
  virtual ~CLogFile();
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  // The file becomes `fileName` in the program's folder; an empty name keeps
  // the path. Until a name is set, entries reach standard output only.
  void SetFileName(std::string_view fileName);
  std::string GetPath() const;

  template <typename... Args>
  void Write(std::string_view format, const Args&... args) noexcept {
    const LogArgument list[] = {LogArgument(args)..., LogArgument(0)};
    WriteEntry(format, std::span<const LogArgument>(list, sizeof...(Args)));
  }

  // Appends `text` as it is: no stamp, no line end, no echo.
  void WriteText(std::string_view text) noexcept;

  void SetClock(Clock clock);
  // Whether entries are echoed to standard output (on by default).
  void SetEcho(bool echo);

  static std::string FormatMessage(std::string_view format, std::span<const LogArgument> args);
  // The stamp line with its CR LF, in UTF-8.
  static std::string FormatStamp(const std::tm& time);
  // UTF-8 to code page 936 as described above.
  static std::string ToFileEncoding(std::string_view text);

 private:
  void WriteEntry(std::string_view format, std::span<const LogArgument> args) noexcept;
  void AppendToFile(std::string_view bytes) const;

  mutable std::mutex m_lock;  // serialises writers; guards every member below
  std::string m_path;
  Clock m_clock;
  bool m_echo = true;
};
