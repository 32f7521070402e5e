// The user import file of both administration programs: comma-separated
// lines of user name and password, in code page 936 (GBK) as the older
// files have them, or in UTF-8. Each line is read on its own: a line that
// is well-formed UTF-8 is taken as it stands, any other is converted from
// code page 936. A UTF-8 byte-order mark at the start of the file is no
// part of the first name.
//
// Line rules: the line end (LF or CR LF) is removed, a last line without
// one counts; blanks and the characters tab to carriage return are
// trimmed at both ends; a line left empty is skipped. The line is split at
// every comma (quotation marks mean nothing), every field trimmed; field 1
// is the name, field 2 the password ("" when the line has one field),
// further fields are ignored. A line whose name is empty is skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace userimport {

struct Entry {
  std::string name, password;  // UTF-8
  bool operator==(const Entry&) const = default;
};

// The entry of one line (without its line end); nullopt when skipped.
std::optional<Entry> ReadLine(std::string_view line);
// Every entry of a file's bytes, in file order.
std::vector<Entry> ReadText(std::string_view bytes);
// Nullopt when the file cannot be opened or read.
std::optional<std::vector<Entry>> ReadFile(const std::string& path);

}  // namespace userimport
