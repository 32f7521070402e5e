// The update list update.txt as its publisher writes it: an INI file with
// one section per product (the produceName of the version files) holding
//   VERSION      the version on offer (default "1.0"),
//   FILE0, FILE1 … the server path of every file of the version, up to the
//                first index whose key is missing or empty,
//   SIZE<n>      the exact size in bytes of FILE<n>,
//   SHA256<n>    its SHA-256 in hexadecimal,
//   ISOPEN, DELVERSION  read by the server's own check.
// A file is installed under the text of its path behind the last "/".
//
// Parsing checks what makes the list safe to act on, and refuses the whole
// list at the first entry that breaks a rule, with a text that names the
// entry and the check: a local name that is not plain (characters
// [A-Za-z0-9._+-], no leading dot) or is the trusted key's file, a name
// listed twice, a size or hash that is missing or malformed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UpdateFile {
  std::string path;  // as listed (at most 259 bytes)
  std::string name;  // the local name
  uint64_t size = 0;
  std::array<uint8_t, 32> sha256{};
};

class UpdateList {
 public:
  static constexpr size_t kPathBytes = 259;
  // Refused as a local name: the list must never replace the key that
  // checks it.
  static constexpr const char* kKeyFileName = "UpdateKey.pem";

  // Reads the section `product` of `text`; values other than the paths are
  // taken up to `valueBytes` bytes. False and `*error` when the list is
  // refused; the object is then empty.
  bool Parse(std::string_view text, std::string_view product, size_t valueBytes, std::string* error);

  const std::string& Version() const { return m_version; }
  const std::optional<std::string>& IsOpen() const { return m_isOpen; }
  const std::optional<std::string>& DelVersion() const { return m_delVersion; }
  const std::vector<UpdateFile>& Files() const { return m_files; }

  // The text behind the last "/" (all of it without one).
  static std::string LocalName(std::string_view path);
  // A name that stays inside the folder it is put in, on every system.
  static bool IsPlainName(std::string_view name);

 private:
  std::string m_version = "1.0";
  std::optional<std::string> m_isOpen;
  std::optional<std::string> m_delVersion;
  std::vector<UpdateFile> m_files;
};
