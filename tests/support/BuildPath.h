// The path of a program, plug-in or folder of the build, from its path
// relative to the build's top folder (tandora_build_paths in
// cmake/Tandora.cmake). Every program of the build lies in the top folder's
// bin/, so the top folder is found from the running program; the returned
// text lives as long as the process.
#pragma once

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

namespace testsupport {

inline const char* BuildPath(const char* relative) {
  static const std::filesystem::path top =
      std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
  static std::mutex lock;
  static std::deque<std::string> kept;
  const std::lock_guard<std::mutex> held(lock);
  return kept.emplace_back((top / relative).lexically_normal().string()).c_str();
}

}  // namespace testsupport
