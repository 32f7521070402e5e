#include "common/xmldocs/UserImportFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/util/TextBytes.h"
#include "kernel/CZqKernel_String.h"

namespace userimport {

namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

}  // namespace

std::optional<Entry> ReadLine(std::string_view raw) {
  std::string line(trimmed(raw));
  if (line.empty()) return std::nullopt;
  if (!textbytes::IsUtf8(line)) line = CZqKernel_String::Ansi2UTF8Lossy(line);
  const std::string_view view(line);
  const size_t comma = view.find(',');
  Entry e;
  e.name = std::string(trimmed(view.substr(0, comma)));
  if (comma != std::string_view::npos) {
    const std::string_view rest = view.substr(comma + 1);
    e.password = std::string(trimmed(rest.substr(0, rest.find(','))));
  }
  if (e.name.empty()) return std::nullopt;
  return e;
}

std::vector<Entry> ReadText(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  std::vector<Entry> out;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (auto e = ReadLine(line)) out.push_back(std::move(*e));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return out;
}

std::optional<std::vector<Entry>> ReadFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return ReadText(bytes);
}

}  // namespace userimport
