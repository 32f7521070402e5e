#include "audioproc/EchoboxLoader.h"

#include <dlfcn.h>

#include <algorithm>
#include <system_error>

namespace echobox {

namespace {

template <typename F>
bool Resolve(void* handle, const char* name, F& out, std::string& error) {
  dlerror();
  void* symbol = dlsym(handle, name);
  if (!symbol) {
    error = std::string("missing export ") + name;
    return false;
  }
  out = reinterpret_cast<F>(symbol);
  return true;
}

}  // namespace

void EchoboxLoader::Closer::operator()(void* handle) const {
  if (handle) dlclose(handle);
}

EchoboxLoader::~EchoboxLoader() = default;

std::filesystem::path EchoboxLoader::ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

bool EchoboxLoader::Load() {
  const std::filesystem::path folder = ProgramFolder();
  if (folder.empty()) {
    Unload();
    m_error = "program folder unknown";
    return false;
  }
  return LoadFrom(folder / kLibraryName);
}

bool EchoboxLoader::LoadFrom(const std::filesystem::path& file) {
  Unload();
  std::unique_ptr<void, Closer> handle(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) {
    const char* why = dlerror();
    m_error = why ? why : "cannot load " + file.string();
    return false;
  }
  void* h = handle.get();
  if (!Resolve(h, "Dll_Echo_capture", m_capture, m_error) ||
      !Resolve(h, "Dll_Echo_playback", m_playback, m_error) ||
      !Resolve(h, "Dll_AEC_Set", m_aecSet, m_error) || !Resolve(h, "Dll_NS_Set", m_nsSet, m_error) ||
      !Resolve(h, "Dll_AGC2_Set", m_agc2Set, m_error) || !Resolve(h, "Dll_AllSet", m_allSet, m_error)) {
    std::string error = m_error;
    Unload();
    m_error = error;
    return false;
  }
  m_handle = std::move(handle);
  return true;
}

void EchoboxLoader::Unload() {
  m_capture = nullptr;
  m_playback = nullptr;
  m_aecSet = nullptr;
  m_nsSet = nullptr;
  m_agc2Set = nullptr;
  m_allSet = nullptr;
  m_handle.reset();
  m_error.clear();
}

void EchoboxLoader::Capture(short* in, short* out) const {
  if (m_capture) {
    m_capture(in, out);
  } else if (in != out) {
    std::copy(in, in + kEchoboxFrameSamples, out);
  }
}

void EchoboxLoader::Playback(short* in) const {
  if (m_playback) m_playback(in);
}

void EchoboxLoader::SetAec(int on) const {
  if (m_aecSet) m_aecSet(on);
}

void EchoboxLoader::SetNs(int on, unsigned level) const {
  if (m_nsSet) m_nsSet(on, level);
}

void EchoboxLoader::SetAgc2(int on) const {
  if (m_agc2Set) m_agc2Set(on);
}

void EchoboxLoader::SetAll(int aec, int ns, unsigned level, int agc2) const {
  if (m_allSet) m_allSet(aec, ns, level, agc2);
}

}  // namespace echobox
