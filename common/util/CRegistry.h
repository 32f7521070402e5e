// Per-user values the programs keep under a registry key path, in place of
// the system registry:
// - ordinary values live in an INI file in the user's configuration folder,
//   $XDG_CONFIG_HOME/Tandora/registry.ini (default ~/.config/...), one
//   section per key path ("CurrentUser", "CurrentUser\Software\...");
// - values of the start-at-log-on key (kRunKey) are the desktop's autostart
//   entries: the value "TandoraExBootRun" with the text "/opt/x/Tandora" is
//   $XDG_CONFIG_HOME/autostart/TandoraExBootRun.desktop, which starts that
//   program when the user logs on.
// Results are 1 for success and 0 for failure, as the callers test them.
#pragma once

#include <string>
#include <string_view>

class CRegistry {
 public:
  enum class Root { CurrentUser };
  // The key whose values start programs at log-on.
  static constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

  explicit CRegistry(Root root = Root::CurrentUser);
  virtual ~CRegistry();
  CRegistry(const CRegistry&) = default;
  CRegistry& operator=(const CRegistry&) = default;

  // Opens `subKey` below the held key ('\' or '/' between parts). A key
  // exists when it is the Run key or some value was stored at it or below
  // it. On success the opened key is held and the result is 1; else 0 and
  // the held key stays.
  int OpenKey(std::string_view subKey);
  // Sets a text value under the held key; 1 or 0. Value names of the Run key
  // become file names, so they must be plain names (no '/', no leading '.').
  int WriteString(std::string_view valueName, std::string_view text);
  // Reads a text value into `text`; 1, or 0 when it is missing.
  int ReadString(std::string_view valueName, std::string& text) const;
  // Removes a value; 1, or 0 when it was missing or cannot be removed.
  int DeleteValue(std::string_view valueName);

  // The held key's path below the root, '\' between parts ("" for the root).
  const std::string& GetKeyPath() const { return m_keyPath; }

  // Where values are kept; empty when no configuration folder is known.
  static std::string StoreFile();
  static std::string AutostartFolder();
  // The autostart entry for a Run value that starts `program`.
  static std::string DesktopEntry(std::string_view valueName, std::string_view program);

 private:
  bool HoldsRunKey() const;
  std::string SectionName() const;

  std::string m_keyPath;
};
