#include "common/util/CIniFile.h"

#include <cerrno>
#include <mutex>

#include "common/util/AtomicFile.h"
#include "common/util/ProgramFolder.h"
#include "common/util/TextBytes.h"

namespace {

// Read-modify-write of any INI file in this process is serialised, so two
// threads changing different keys never lose one of the changes.
std::mutex g_writeLock;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && isBlank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

unsigned char asciiLower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// ASCII letters compare without case; the two bytes of a double-byte
// character compare exactly (a trail byte may look like an ASCII letter).
bool namesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (textbytes::IsGbkLead(x) && i + 1 < a.size()) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (asciiLower(x) != asciiLower(y)) {
      return false;
    }
  }
  return true;
}

struct Line {
  size_t begin;  // content [begin, end)
  size_t end;
  size_t next;  // line end [end, next)
};

// Lines end at LF (a CR before it belongs to the line end); a file without
// any LF is taken as CR-terminated.
std::vector<Line> splitLines(std::string_view text, size_t start) {
  std::vector<Line> lines;
  const char sep = text.find('\n', start) != std::string_view::npos ? '\n' : '\r';
  size_t pos = start;
  while (pos < text.size()) {
    size_t stop = text.find(sep, pos);
    if (stop == std::string_view::npos) {
      lines.push_back({pos, text.size(), text.size()});
      break;
    }
    size_t end = stop;
    if (sep == '\n' && end > pos && text[end - 1] == '\r') --end;
    lines.push_back({pos, end, stop + 1});
    pos = stop + 1;
  }
  return lines;
}

std::string_view detectLineEnd(std::string_view text) {
  size_t lf = text.find('\n');
  if (lf != std::string_view::npos) return lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
  if (text.find('\r') != std::string_view::npos) return "\r";
  return "\r\n";
}

enum class Kind { Blank, Comment, Section, Key };

struct Parsed {
  Kind kind = Kind::Blank;
  std::string_view name;
  std::string_view value;
  bool hasValue = false;
  size_t nameEnd = 0;     // offset in the content after the key name
  size_t valueStart = 0;  // offset in the content where the value begins
};

Parsed parseLine(std::string_view content) {
  Parsed p;
  std::string_view t = trim(content);
  if (t.empty()) return p;
  if (t.front() == ';') {
    p.kind = Kind::Comment;
    return p;
  }
  if (t.front() == '[') {
    size_t close = t.rfind(']');
    if (close != std::string_view::npos) {
      p.kind = Kind::Section;
      p.name = trim(t.substr(1, close - 1));
      return p;
    }
  }
  p.kind = Kind::Key;
  const size_t lead = static_cast<size_t>(t.data() - content.data());
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) {
    p.name = t;
    p.nameEnd = lead + t.size();
    return p;
  }
  p.name = trim(t.substr(0, eq));
  p.nameEnd = p.name.empty() ? lead : static_cast<size_t>(p.name.data() - content.data()) + p.name.size();
  p.hasValue = true;
  size_t v = lead + eq + 1;
  while (v < content.size() && (content[v] == ' ' || content[v] == '\t')) ++v;
  p.valueStart = v;
  p.value = trim(content.substr(lead + eq + 1));
  return p;
}

size_t bomLength(std::string_view text) { return text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0; }

bool hasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos;
}

int checkNames(std::string_view section, std::string_view key, const std::string_view* value) {
  std::string_view s = trim(section), k = trim(key);
  if (s.empty() || k.empty() || hasLineBreakOrNul(section) || hasLineBreakOrNul(key)) return EINVAL;
  if (k.find('=') != k.npos || k.front() == '[' || k.front() == ';') return EINVAL;
  if (value && hasLineBreakOrNul(*value)) return EINVAL;
  return 0;
}

// Walks the lines of the first section named `section`; `visit` gets the
// index and parsed form of every line in it (the header excluded).
// Returns the header's index, or npos when there is no such section. An
// empty name stands for the lines before the first header.
template <typename Visit>
size_t walkSection(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                   Visit visit) {
  section = trim(section);
  bool inside = section.empty();
  size_t header = inside ? lines.size() : std::string_view::npos;  // lines.size(): before all lines
  for (size_t i = 0; i < lines.size(); ++i) {
    Parsed p = parseLine(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (p.kind == Kind::Section) {
      if (inside) break;
      if (header == std::string_view::npos && namesEqual(p.name, section)) {
        inside = true;
        header = i;
      }
      continue;
    }
    if (inside && !visit(i, p)) break;
  }
  return header;
}

}  // namespace

CIniFile::CIniFile() : CIniFile("Client.ini") {}

CIniFile::CIniFile(std::string_view fileName) : m_path(ProgramFolder::Resolve(fileName)) {}

std::optional<std::string> CIniFile::FindValue(std::string_view text, std::string_view section,
                                               std::string_view key) {
  key = trim(key);
  std::vector<Line> lines = splitLines(text, bomLength(text));
  std::optional<std::string> found;
  walkSection(text, lines, section, [&](size_t, const Parsed& p) {
    if (p.kind != Kind::Key || !namesEqual(p.name, key)) return true;
    if (p.hasValue) found = std::string(p.value);
    return false;  // the first key of the name decides, with or without a value
  });
  return found;
}

std::vector<std::string> CIniFile::SectionNames(std::string_view text) {
  std::vector<std::string> names;
  for (const Line& l : splitLines(text, bomLength(text))) {
    Parsed p = parseLine(text.substr(l.begin, l.end - l.begin));
    if (p.kind == Kind::Section) names.emplace_back(p.name);
  }
  return names;
}

std::string CIniFile::ShapeValue(std::string_view value, std::size_t maxBytes) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value.substr(0, textbytes::CutLength(value, maxBytes)));
}

std::string CIniFile::EditText(std::string_view text, std::string_view section, std::string_view key,
                               const std::string_view* value) {
  section = trim(section);
  key = trim(key);
  const size_t bom = bomLength(text);
  const std::vector<Line> lines = splitLines(text, bom);
  const std::string_view eol = detectLineEnd(text);

  size_t keyLine = std::string_view::npos;
  size_t lastContent = std::string_view::npos;
  Parsed keyParsed;
  const size_t header = walkSection(text, lines, section, [&](size_t i, const Parsed& p) {
    if (p.kind != Kind::Key) return true;
    if (keyLine == std::string_view::npos && namesEqual(p.name, key)) {
      keyLine = i;
      keyParsed = p;
    }
    lastContent = i;
    return true;
  });
  if (header != std::string_view::npos && lastContent == std::string_view::npos) lastContent = header;

  if (!value && keyLine == std::string_view::npos) return std::string(text);
  std::string newLine;
  if (value) newLine = std::string(key) + "=" + std::string(*value);

  std::string out(text.substr(0, bom));
  out.reserve(text.size() + newLine.size() + section.size() + 8);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (i == keyLine) {
      if (!value) continue;
      std::string_view content = text.substr(l.begin, l.end - l.begin);
      // Keep the line's own spelling of the key and its spacing around '='.
      if (keyParsed.hasValue)
        out += content.substr(0, keyParsed.valueStart);
      else
        out += std::string(content.substr(0, keyParsed.nameEnd)) + "=";
      out += *value;
      out += text.substr(l.end, l.next - l.end);
    } else {
      out += text.substr(l.begin, l.next - l.begin);
    }
    if (keyLine == std::string_view::npos && i == lastContent) {
      if (l.next == l.end) out += eol;
      out += newLine;
      out += eol;
    }
  }
  if (value && header == std::string_view::npos) {
    if (!lines.empty()) {
      const Line& last = lines.back();
      if (last.next == last.end) out += eol;
      if (!trim(text.substr(last.begin, last.end - last.begin)).empty()) out += eol;
    }
    out += "[";
    out += section;
    out += "]";
    out += eol;
    out += newLine;
    out += eol;
  }
  return out;
}

std::string CIniFile::ReadString(std::string_view section, std::string_view key) const {
  return ReadString(section, key, {}, kMaxValueBytes);
}

std::string CIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue, std::size_t maxBytes) const {
  std::optional<std::string> v = Lookup(section, key);
  if (!v) return std::string(defaultValue.substr(0, textbytes::CutLength(defaultValue, maxBytes)));
  return ShapeValue(*v, maxBytes);
}

std::optional<std::string> CIniFile::Lookup(std::string_view section, std::string_view key) const {
  std::string text;
  if (atomicfile::ReadWhole(m_path, text, kMaxFileBytes) != 0) return std::nullopt;
  return FindValue(text, section, key);
}

std::vector<std::string> CIniFile::GetSectionNames() const {
  std::string text;
  if (atomicfile::ReadWhole(m_path, text, kMaxFileBytes) != 0) return {};
  return SectionNames(text);
}

int CIniFile::ReadInt(std::string_view section, std::string_view key, int defaultValue) const {
  const std::string s = ReadString(section, key);
  if (s.empty()) return defaultValue;
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  unsigned base = 10;
  if (i + 1 < s.size() && s[i] == '0') {
    if (s[i + 1] == 'x') base = 16;
    if (s[i + 1] == 'o') base = 8;
    if (s[i + 1] == 'b') base = 2;
    if (base != 10) i += 2;
  }
  std::uint32_t result = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                     : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                     : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                            : 99u;
    if (digit >= base) break;
    result = result * base + digit;
  }
  if (negative) result = 0u - result;
  return static_cast<int>(result);
}

int CIniFile::Modify(std::string_view section, std::string_view key, const std::string_view* value) const {
  if (int err = checkNames(section, key, value)) return err;
  std::lock_guard<std::mutex> lock(g_writeLock);
  std::string text;
  int err = atomicfile::ReadWhole(m_path, text, kMaxFileBytes);
  if (err != 0 && err != ENOENT) return err;
  if (err == ENOENT && !value) return 0;
  std::string edited = EditText(text, section, key, value);
  if (err == 0 && edited == text) return 0;
  return atomicfile::Replace(m_path, edited);
}

int CIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value,
                          bool force) const {
  if (!force && ReadString(section, key, kNoneValue) == kNoneValue) return 1;
  return Modify(section, key, &value);
}

int CIniFile::WriteInt(std::string_view section, std::string_view key, int value) const {
  return WriteString(section, key, std::to_string(value), true);
}

int CIniFile::WriteUInt(std::string_view section, std::string_view key, std::uint32_t value) const {
  return WriteString(section, key, std::to_string(value), true);
}

int CIniFile::DeleteKey(std::string_view section, std::string_view key) const {
  return Modify(section, key, nullptr);
}
