// The settings files of the programs (Client.ini, DIZ.ini and the version
// files), in the Windows INI form they have always had, read and written by
// the rules the programs rely on:
// - section and key names compare without regard to ASCII case and to blanks
//   around them ("netWorkType " finds "netWorkType");
// - the first section of a name is the one that counts, and the first key of
//   a name in it;
// - lines starting with ';' are comments; blanks around '=' and around the
//   value go; a value wrapped in a matching pair of '"' or '\'' loses them;
// - a read sees at most 259 bytes of a value (the programs' 260-byte buffer),
//   cut before a character that would not fit whole;
// - values are bytes: the files are code page 936 and nothing is converted.
// A write changes or adds one line (and the section header when needed),
// keeps every other byte and the file's line endings, and replaces the file
// atomically. Objects are cheap: every call reads the file anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CIniFile {
 public:
  static constexpr std::size_t kMaxValueBytes = 259;
  // Default of the existence check of WriteString with force clear.
  static constexpr std::string_view kNoneValue = "!*&*none-value*&!*";
  // Larger files are not read: reads give the default, writes fail (EFBIG).
  static constexpr std::size_t kMaxFileBytes = 16u << 20;

  // The client's settings file, Client.ini in the program's folder.
  CIniFile();
  // `fileName` ("DIZ.ini", "./Client.ini") in the program's folder, or an
  // absolute path.
  explicit CIniFile(std::string_view fileName);

  const std::string& GetPath() const { return m_path; }

  // The key's value, or `defaultValue` when the file, the section or the key
  // is missing (or the key line has no '='); at most `maxBytes` bytes.
  std::string ReadString(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue,
                         std::size_t maxBytes = kMaxValueBytes) const;

  // The value as a number, the way the profile functions convert it: blanks,
  // an optional sign, an optional 0x/0o/0b base prefix and the digits up to
  // the first other character (none: 0), taken modulo 2^32. A missing or
  // empty value gives `defaultValue`.
  int ReadInt(std::string_view section, std::string_view key, int defaultValue) const;

  // Writes the value and returns 0, or the errno value when writing fails
  // (EINVAL for an empty section or key name, a key holding '=' or starting
  // with '[' or ';', or a CR, LF or NUL in any of the three). With `force`
  // clear only an existing key is written: a missing one (also a key whose
  // value is kNoneValue) gives 1 and nothing is written. With `force` set the
  // file, section and key are created as needed.
  int WriteString(std::string_view section, std::string_view key, std::string_view value, bool force) const;
  // Numbers as decimal text ("%d", "%u"), written with force set.
  int WriteInt(std::string_view section, std::string_view key, int value) const;
  int WriteUInt(std::string_view section, std::string_view key, std::uint32_t value) const;

  // Removes the first matching key line. 0 when removed or absent, else errno.
  int DeleteKey(std::string_view section, std::string_view key) const;

  // The whole trimmed value (no quote removal, no length cap); nullopt when
  // the key is missing or has no '='.
  std::optional<std::string> Lookup(std::string_view section, std::string_view key) const;

  // The section names of the file in order (trimmed, duplicates kept).
  std::vector<std::string> GetSectionNames() const;

  // The same rules on text in memory: the fuzz target and the writer use them.
  static std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                              std::string_view key);
  static std::vector<std::string> SectionNames(std::string_view text);
  // The text with the key set to `value` (or removed when `value` is null).
  // Names must have passed the checks of WriteString.
  static std::string EditText(std::string_view text, std::string_view section, std::string_view key,
                              const std::string_view* value);
  // The value as ReadString gives it: quotes removed, cut to `maxBytes`.
  static std::string ShapeValue(std::string_view value, std::size_t maxBytes);

 private:
  int Modify(std::string_view section, std::string_view key, const std::string_view* value) const;

  std::string m_path;
};
