#include "kernel/CZqKernel_System.h"

#include "kernel/KernelFiles.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path userFolder(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  if (v && v[0] == '/') return v;
  const char* home = std::getenv("HOME");
  return fs::path(home && home[0] ? home : "/") / fallback;
}

bool validExt(const std::string& ext) {
  if (ext.size() < 2 || ext.size() > 33 || ext[0] != '.') return false;
  for (size_t i = 1; i < ext.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(ext[i]);
    if (!std::isalnum(c) && c != '_' && c != '+' && c != '-') return false;
  }
  return true;
}

bool validProgId(const std::string& id) {
  if (id.empty() || id.size() > 200 || id[0] == '.') return false;
  for (unsigned char c : id)
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

bool validText(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

std::string mimeType(const std::string& progId) { return "application/x-" + lower(progId); }

std::string xmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Desktop entry values escape the backslash.
std::string desktopEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string desktopUnescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// Value of `key` in `group` of a desktop-style key file.
bool keyValue(const std::string& text, const std::string& group, const std::string& key, std::string& value) {
  bool inGroup = false;
  for (const auto& l : lines(text)) {
    if (!l.empty() && l[0] == '[') {
      inGroup = l == "[" + group + "]";
    } else if (inGroup && l.compare(0, key.size() + 1, key + "=") == 0) {
      value = desktopUnescape(l.substr(key.size() + 1));
      return true;
    }
  }
  return false;
}

// Sets `key` in `group`, keeping every other line.
std::string withKey(const std::string& text, const std::string& group, const std::string& key,
                    const std::string& value) {
  std::vector<std::string> out;
  bool inGroup = false, done = false;
  for (const auto& l : lines(text)) {
    if (!l.empty() && l[0] == '[') {
      if (inGroup && !done) {
        out.push_back(key + "=" + value);
        done = true;
      }
      inGroup = l == "[" + group + "]";
    } else if (inGroup && l.compare(0, key.size() + 1, key + "=") == 0) {
      if (!done) out.push_back(key + "=" + value);
      done = true;
      continue;
    }
    out.push_back(l);
  }
  if (!done) {
    if (!inGroup) out.push_back("[" + group + "]");
    out.push_back(key + "=" + value);
  }
  std::string joined;
  for (const auto& l : out) joined += l + "\n";
  return joined;
}

std::string packageText(const std::string& ext, const std::string& progId, const std::string& icon) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"" +
         mimeType(progId) +
         "\">\n"
         "    <comment>" +
         xmlEscape(progId) +
         "</comment>\n"
         "    <icon name=\"" +
         xmlEscape(icon) +
         "\"/>\n"
         "    <glob pattern=\"*" +
         ext +
         "\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

// Tells the desktop about the new package; a missing tool is no failure.
void updateMimeDatabase(const fs::path& mimeFolder) {
  std::string tool = "update-mime-database", folder = mimeFolder.string();
  char* argv[] = {tool.data(), folder.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0) return;
  int status = 0;
  waitpid(pid, &status, 0);
}

struct Paths {
  fs::path package, desktop, mimeapps;
};

Paths pathsFor(const std::string& progId) {
  fs::path data = userFolder("XDG_DATA_HOME", ".local/share");
  return {data / "mime" / "packages" / (progId + ".xml"), data / "applications" / (progId + ".desktop"),
          userFolder("XDG_CONFIG_HOME", ".config") / "mimeapps.list"};
}

}  // namespace

uint32_t CZqKernel_System::CPUs() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<uint32_t>(n) : 1;
}

int CZqKernel_System::CheckFileRelation(const char* ext, const char* progId, const char* icon,
                                        const char* command) {
  if (!ext || !progId || !icon || !command || !validProgId(progId)) return 0;
  Paths p = pathsFor(progId);
  std::string package, desktop, mimeapps, value;
  if (!corelay::readWholeFile(p.package, package) || !corelay::readWholeFile(p.desktop, desktop) ||
      !corelay::readWholeFile(p.mimeapps, mimeapps))
    return 0;
  // The extension belongs to the program's type, and the type to its entry.
  if (lower(package).find(lower("<glob pattern=\"*" + std::string(ext) + "\"/>")) == std::string::npos)
    return 0;
  if (!keyValue(mimeapps, "Default Applications", mimeType(progId), value) ||
      !sameIgnoringCase(value, std::string(progId) + ".desktop"))
    return 0;
  if (!keyValue(desktop, "Desktop Entry", "Icon", value) || !sameIgnoringCase(value, icon)) return 0;
  if (!keyValue(desktop, "Desktop Entry", "Exec", value) || !sameIgnoringCase(value, command)) return 0;
  return 1;
}

bool CZqKernel_System::RegFileRelation(const char* ext, const char* progId, const char* icon,
                                       const char* command) {
  if (!ext || !progId || !icon || !command) return false;
  std::string e = ext, id = progId, ic = icon, cmd = command;
  if (!validExt(e) || !validProgId(id) || !validText(ic) || !validText(cmd)) return false;
  Paths p = pathsFor(id);
  std::string desktop = "[Desktop Entry]\nType=Application\nName=" + desktopEscape(id) +
                        "\nIcon=" + desktopEscape(ic) + "\nExec=" + desktopEscape(cmd) +
                        "\nMimeType=" + mimeType(id) + ";\nNoDisplay=true\n";
  std::string mimeapps;
  corelay::readWholeFile(p.mimeapps, mimeapps);
  if (!corelay::replaceFile(p.package, packageText(e, id, ic)) || !corelay::replaceFile(p.desktop, desktop) ||
      !corelay::replaceFile(p.mimeapps,
                            withKey(mimeapps, "Default Applications", mimeType(id), id + ".desktop")))
    return false;
  updateMimeDatabase(p.package.parent_path().parent_path());
  return true;
}
