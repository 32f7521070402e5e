#include "sys/PluginLibrary.h"

#include <dlfcn.h>

#include <system_error>

namespace sys {

PluginLibrary::~PluginLibrary() { Close(); }

std::filesystem::path PluginLibrary::ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

void PluginLibrary::Close() {
  m_symbols.clear();
  if (m_handle && m_unload == Unload::OnDestruction) dlclose(m_handle);
  m_handle = nullptr;
}

bool PluginLibrary::Load(const std::string& nameOrPath, std::initializer_list<const char*> required,
                         std::initializer_list<const char*> optional, Unload unload) {
  Close();
  m_error.clear();
  if (nameOrPath.find('/') != std::string::npos) {
    m_file = nameOrPath;
  } else {
    const std::filesystem::path folder = ProgramFolder();
    if (folder.empty()) {
      m_file = nameOrPath;
      m_error = "program folder unknown for " + nameOrPath;
      return false;
    }
    m_file = folder / nameOrPath;
  }
  // A library that stays must stay even if something else closes it.
  const int flags = RTLD_NOW | RTLD_LOCAL | (unload == Unload::Never ? RTLD_NODELETE : 0);
  void* handle = dlopen(m_file.c_str(), flags);
  if (!handle) {
    const char* why = dlerror();
    m_error = why ? why : "cannot load " + m_file.string();
    return false;
  }
  std::vector<std::pair<std::string, void*>> symbols;
  for (const char* name : required) {
    dlerror();
    void* symbol = dlsym(handle, name);
    if (!symbol) {
      m_error = m_file.string() + ": missing export " + name;
      dlclose(handle);
      return false;
    }
    symbols.emplace_back(name, symbol);
  }
  for (const char* name : optional) {
    dlerror();
    symbols.emplace_back(name, dlsym(handle, name));
  }
  m_handle = handle;
  m_unload = unload;
  m_symbols = std::move(symbols);
  return true;
}

void* PluginLibrary::Symbol(std::string_view name) const {
  for (const auto& [n, symbol] : m_symbols)
    if (n == name) return symbol;
  return nullptr;
}

}  // namespace sys
