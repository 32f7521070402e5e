#include "common/util/CRegistry.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/util/AtomicFile.h"
#include "common/util/CIniFile.h"
#include "common/util/ProgramFolder.h"

namespace {

constexpr std::string_view kRootSection = "CurrentUser";
// The text of a Run value, kept in its autostart entry so it reads back exactly.
constexpr std::string_view kRunValueKey = "X-Tandora-Run=";
constexpr size_t kMaxEntryBytes = 64 * 1024;

// "a/b\\c\\" -> "a\\b\\c": one separator between parts, none at the ends.
std::string normaliseKeyPath(std::string_view path) {
  std::string out;
  bool pendingSeparator = false;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      pendingSeparator = !out.empty();
      continue;
    }
    if (pendingSeparator) out += '\\';
    pendingSeparator = false;
    out += c;
  }
  return out;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

bool hasControl(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// A Run value name is the autostart entry's file name: a plain name only.
bool isPlainName(std::string_view name) {
  return !name.empty() && name.size() <= 200 && name.front() != '.' && name.find('/') == name.npos &&
         name.find('\\') == name.npos && !hasControl(name);
}

// A string value of a desktop entry ("\\" for a backslash).
std::string escapeString(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

std::string unescapeString(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return out;
}

// The program as one quoted argument of Exec: '"', '`', '$' and '\' are
// escaped inside the quotes and '%' is doubled, so no part of the path is
// taken as a field code or a second argument.
std::string execArgument(std::string_view program) {
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return escapeString(quoted);
}

std::string entryPath(std::string_view valueName) {
  std::string folder = CRegistry::AutostartFolder();
  return folder.empty() ? std::string() : folder + "/" + std::string(valueName) + ".desktop";
}

std::string configFolder() {
  return ProgramFolder::XdgFolder("XDG_CONFIG_HOME", ".config", &ProgramFolder::SystemEnv);
}

}  // namespace

CRegistry::CRegistry(Root) {}

CRegistry::~CRegistry() = default;

std::string CRegistry::StoreFile() {
  std::string folder = configFolder();
  return folder.empty() ? std::string() : folder + "/Tandora/registry.ini";
}

std::string CRegistry::AutostartFolder() {
  std::string folder = configFolder();
  return folder.empty() ? std::string() : folder + "/autostart";
}

std::string CRegistry::DesktopEntry(std::string_view valueName, std::string_view program) {
  std::string e = "[Desktop Entry]\n";
  e += "Type=Application\n";
  e += "Name=" + escapeString(valueName) + "\n";
  e += "Exec=" + execArgument(program) + "\n";
  e += "Terminal=false\n";
  e += "X-GNOME-Autostart-enabled=true\n";
  e += std::string(kRunValueKey) + escapeString(program) + "\n";
  return e;
}

bool CRegistry::HoldsRunKey() const { return equalNoCase(m_keyPath, kRunKey); }

std::string CRegistry::SectionName() const {
  return m_keyPath.empty() ? std::string(kRootSection) : std::string(kRootSection) + "\\" + m_keyPath;
}

int CRegistry::OpenKey(std::string_view subKey) {
  std::string sub = normaliseKeyPath(subKey);
  std::string path = m_keyPath.empty() ? sub : sub.empty() ? m_keyPath : m_keyPath + "\\" + sub;
  bool exists = path.empty() || equalNoCase(path, kRunKey);
  if (!exists) {
    const std::string section = std::string(kRootSection) + "\\" + path;
    const std::string store = StoreFile();
    for (const std::string& name :
         store.empty() ? std::vector<std::string>() : CIniFile(store).GetSectionNames()) {
      std::string n = normaliseKeyPath(name);
      if (equalNoCase(n, section) || (n.size() > section.size() && n[section.size()] == '\\' &&
                                      equalNoCase(std::string_view(n).substr(0, section.size()), section))) {
        exists = true;
        break;
      }
    }
  }
  if (!exists) return 0;
  m_keyPath = path;
  return 1;
}

int CRegistry::WriteString(std::string_view valueName, std::string_view text) {
  if (HoldsRunKey()) {
    if (!isPlainName(valueName) || hasControl(text)) return 0;
    const std::string folder = AutostartFolder();
    if (folder.empty() || !ProgramFolder::MakeFolders(folder)) return 0;
    return atomicfile::Replace(entryPath(valueName), DesktopEntry(valueName, text)) == 0 ? 1 : 0;
  }
  const std::string store = StoreFile();
  if (store.empty() || !ProgramFolder::MakeFolders(store.substr(0, store.rfind('/')))) return 0;
  return CIniFile(store).WriteString(SectionName(), valueName, text, true) == 0 ? 1 : 0;
}

int CRegistry::ReadString(std::string_view valueName, std::string& text) const {
  if (HoldsRunKey()) {
    if (!isPlainName(valueName)) return 0;
    std::string entry;
    if (atomicfile::ReadWhole(entryPath(valueName), entry, kMaxEntryBytes) != 0) return 0;
    size_t at = entry.find(std::string("\n") + std::string(kRunValueKey));
    if (at == std::string::npos) return 0;
    at += 1 + kRunValueKey.size();
    size_t end = entry.find('\n', at);
    text = unescapeString(std::string_view(entry).substr(at, end == std::string::npos ? end : end - at));
    return 1;
  }
  const std::string store = StoreFile();
  if (store.empty()) return 0;
  std::optional<std::string> v = CIniFile(store).Lookup(SectionName(), valueName);
  if (!v) return 0;
  text = *v;
  return 1;
}

int CRegistry::DeleteValue(std::string_view valueName) {
  if (HoldsRunKey()) {
    if (!isPlainName(valueName)) return 0;
    return ::unlink(entryPath(valueName).c_str()) == 0 ? 1 : 0;
  }
  const std::string store = StoreFile();
  if (store.empty()) return 0;
  CIniFile ini(store);
  if (!ini.Lookup(SectionName(), valueName)) return 0;
  return ini.DeleteKey(SectionName(), valueName) == 0 ? 1 : 0;
}
