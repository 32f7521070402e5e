#include "common/util/ProgramFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
std::string g_home;  // guarded by g_lock; empty until chosen

std::string slashes(std::string_view path) {
  std::string s(path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string currentDirectory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string("/") : p.string();
}

std::string withoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The running executable's full path, read once; empty when unknown.
const std::string& executablePath() {
  static const std::string path = [] {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }();
  return path;
}

}  // namespace

std::string ProgramFolder::ResolveAgainst(std::string_view folder, std::string_view path) {
  std::string p = slashes(path);
  if (!p.empty() && p.front() == '/') return std::filesystem::path(p).lexically_normal().string();
  std::filesystem::path base(slashes(folder));
  if (p.empty()) return withoutTrailingSlash(base.lexically_normal().string());
  std::string joined = (base / p).lexically_normal().string();
  // "./" alone folds to the folder with a trailing slash; the folder itself is meant.
  if (p == "." || p == "./") return withoutTrailingSlash(joined);
  return joined;
}

std::string ProgramFolder::XdgFolder(const char* variable, std::string_view belowHome, const GetEnv& getEnv) {
  const char* value = getEnv(variable);
  if (value && value[0] == '/')
    return withoutTrailingSlash(std::filesystem::path(value).lexically_normal().string());
  const char* home = getEnv("HOME");
  if (!home || home[0] != '/') return {};
  return withoutTrailingSlash(
      (std::filesystem::path(home) / std::string(belowHome)).lexically_normal().string());
}

std::string ProgramFolder::Choose(std::string_view program, std::string_view homeOption, const GetEnv& getEnv,
                                  std::string_view currentDir) {
  if (!homeOption.empty()) return withoutTrailingSlash(ResolveAgainst(currentDir, homeOption));
  std::string variable;
  for (char c : program) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  variable += "_HOME";
  const char* own = getEnv(variable.c_str());
  if (own && own[0]) return withoutTrailingSlash(ResolveAgainst(currentDir, own));
  std::string data = XdgFolder("XDG_DATA_HOME", ".local/share", getEnv);
  if (data.empty()) return {};
  return data + "/" + std::string(program);
}

const char* ProgramFolder::SystemEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value || std::string_view(name) != "HOME") return value;
  // The account's home folder, kept for the life of the process.
  static const std::string accountHome = [] {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
      return std::string(found->pw_dir);
    return std::string();
  }();
  return accountHome.empty() ? nullptr : accountHome.c_str();
}

std::string ProgramFolder::FindHomeOption(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    std::string_view a(argv[i]);
    if (a == "--home") return i + 1 < argc && argv[i + 1] ? std::string(argv[i + 1]) : std::string();
    if (a.starts_with("--home=")) return std::string(a.substr(7));
  }
  return {};
}

bool ProgramFolder::MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string built;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    built = path.substr(0, next);
    if (!built.empty() && ::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return false;
    pos = next + 1;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ProgramFolder::Init(std::string_view program, std::string_view homeOption) {
  std::string chosen = Choose(program, homeOption, &SystemEnv, currentDirectory());
  bool made = MakeFolders(chosen);
  std::lock_guard<std::mutex> lock(g_lock);
  // Without any home folder, the old place beside the executable is the last resort.
  g_home = chosen.empty() ? ExecutableDirectory() : chosen;
  return made;
}

std::string ProgramFolder::Home() {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_home.empty()) return g_home;
  }
  const std::string& exe = executablePath();
  Init(exe.empty() ? std::string("Tandora") : exe.substr(exe.rfind('/') + 1));
  std::lock_guard<std::mutex> lock(g_lock);
  return g_home;
}

std::string ProgramFolder::Resolve(std::string_view path) {
  // An absolute path needs no folder; asking for one would create it.
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return ResolveAgainst({}, path);
  return ResolveAgainst(Home(), path);
}

std::string ProgramFolder::ExecutableDirectory() {
  const std::string& path = executablePath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ProgramFolder::ResolveResource(std::string_view path) {
  return ResolveAgainst(ExecutableDirectory(), path);
}
