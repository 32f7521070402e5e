// One shared library loaded by name at run time, with the exports its user
// names. The library comes from the running program's folder (a bare file
// name) or from a path (a name with a '/'). It is opened with every symbol
// bound at once and kept to itself (RTLD_NOW | RTLD_LOCAL): two plug-ins may
// export the same name, and neither may take the other's. The required
// exports are looked up first; one missing makes the library invalid, as if
// it were not there, and Error() says which. Optional exports may be
// missing (null). A library that must never be unloaded (one whose threads
// or callbacks may outlive its user) stays mapped after the loader goes.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sys {

class PluginLibrary {
 public:
  enum class Unload { OnDestruction, Never };

  PluginLibrary() = default;
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // True when the library was opened and every required export found. A
  // second Load first closes what the first opened (unless kept).
  bool Load(const std::string& nameOrPath, std::initializer_list<const char*> required,
            std::initializer_list<const char*> optional = {}, Unload unload = Unload::OnDestruction);
  void Close();

  bool Loaded() const { return m_handle != nullptr; }
  // Why the last Load failed; empty after a successful one.
  const std::string& Error() const { return m_error; }
  // The file that was (or would have been) opened.
  const std::filesystem::path& File() const { return m_file; }

  // An export named at Load; null when optional and missing, or not named.
  void* Symbol(std::string_view name) const;
  template <typename F>
  F Get(std::string_view name) const {
    return reinterpret_cast<F>(Symbol(name));
  }

  // Folder of the running program (from /proc/self/exe); empty if unknown.
  static std::filesystem::path ProgramFolder();

 private:
  void* m_handle = nullptr;
  Unload m_unload = Unload::OnDestruction;
  std::filesystem::path m_file;
  std::string m_error;
  std::vector<std::pair<std::string, void*>> m_symbols;
};

}  // namespace sys
