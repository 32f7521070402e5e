// Starting the updater, and the programs it restarts: always by absolute
// path (no shell, no search path, nothing taken from the current
// directory), detached from the caller, which usually ends right after.
#pragma once

#include <string>
#include <vector>

namespace update {

// The updater's file name beside the executables.
constexpr const char* kUpdaterName = "Update";

// Starts `path` (absolute) with `args` in a session of its own, with the
// default signal mask and dispositions (the server blocks and ignores some;
// a started program must not inherit that). The caller does not wait for
// it. False with `*error` when `path` is not absolute or cannot be run.
bool StartProgram(const std::string& path, const std::vector<std::string>& args, std::string* error);

// Starts `folder`/Update (the folder of this program's executable when
// empty) with "--home `home`" when `home` is not empty, so that the
// program restarts on the same folder.
bool StartUpdater(const std::string& home, std::string* error, const std::string& folder = {});

}  // namespace update
