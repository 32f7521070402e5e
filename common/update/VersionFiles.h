// The local version files of an installation, ClientVersion.xml and
// DIZVersion.xml: INI files (despite the name), section "Version", keys
// "version" (default "1"), "produceName" and "UpdateUrl". They lie beside
// the installed executables; the installation provides them and nothing in
// the system writes them.
//
// Versions are single decimal numbers read the way the C library's atof
// reads them in the "C" locale (the longest leading number, 0 when there is
// none), whatever the user's locale: 2.10 counts as 2.1, below 2.9.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct VersionFile {
  std::string version = "1";
  std::string produceName;
  std::string updateUrl;
};

class VersionFiles {
 public:
  static constexpr const char* kClientFile = "ClientVersion.xml";
  static constexpr const char* kServerFile = "DIZVersion.xml";
  // The updater reads each value into 128 bytes; the checks of the client
  // and of the server into 2048.
  static constexpr size_t kUpdaterValueBytes = 127;
  static constexpr size_t kCheckValueBytes = 2047;

  // One file; missing file or keys give the defaults.
  static VersionFile Read(const std::string& path, size_t maxBytes);

  // Which installation a folder holds: the client's when ClientVersion.xml
  // names a product, else the server's, with all three values from
  // DIZVersion.xml.
  struct Installation {
    bool client = false;
    VersionFile file;
  };
  static Installation Choose(const std::string& folder, size_t maxBytes);

  // The text as atof reads it in the "C" locale.
  static double Number(std::string_view text);
  // True when `offered` is strictly greater than `installed` as numbers.
  static bool IsNewer(std::string_view offered, std::string_view installed);
};
