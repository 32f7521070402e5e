#include "common/update/StartUpdater.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>

#include "common/util/ProgramFolder.h"

namespace update {

bool StartProgram(const std::string& path, const std::vector<std::string>& args, std::string* error) {
  if (path.empty() || path[0] != '/') {
    *error = path + ": not an absolute path";
    return false;
  }
  std::vector<std::string> owned;
  owned.push_back(path);
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: the path is taken as it is.
  const int rc = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    *error = path + ": " + std::strerror(rc);
    return false;
  }
  return true;
}

bool StartUpdater(const std::string& home, std::string* error, const std::string& folder) {
  const std::string dir = folder.empty() ? ProgramFolder::ExecutableDirectory() : folder;
  if (dir.empty()) {
    *error = "the program's folder is unknown";
    return false;
  }
  std::vector<std::string> args;
  if (!home.empty()) args = {"--home", home};
  return StartProgram(dir + "/" + kUpdaterName, args, error);
}

}  // namespace update
