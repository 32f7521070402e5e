// Loads the audio-processing plug-in libEchobox.so by name from the folder
// of the running program and resolves its six exports. A missing library or
// a missing export leaves the loader empty; then Capture copies the
// microphone frame unchanged and the other calls do nothing.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "audioproc/Echobox.h"

namespace echobox {

class EchoboxLoader {
 public:
  static constexpr const char* kLibraryName = "libEchobox.so";

  EchoboxLoader() = default;
  ~EchoboxLoader();
  EchoboxLoader(const EchoboxLoader&) = delete;
  EchoboxLoader& operator=(const EchoboxLoader&) = delete;

  // libEchobox.so beside the running program. True when all six exports
  // were found.
  bool Load();
  // A library file given by path (tests, other layouts).
  bool LoadFrom(const std::filesystem::path& file);
  void Unload();

  bool Loaded() const { return m_handle != nullptr; }
  // Why the last load failed; empty after a successful load.
  const std::string& Error() const { return m_error; }

  // One 160-sample frame; `out` always receives 160 samples.
  void Capture(short* in, short* out) const;
  void Playback(short* in) const;
  void SetAec(int on) const;
  void SetNs(int on, unsigned level) const;
  void SetAgc2(int on) const;
  void SetAll(int aec, int ns, unsigned level, int agc2) const;

  // Folder of the running program (from /proc/self/exe).
  static std::filesystem::path ProgramFolder();

 private:
  struct Closer {
    void operator()(void* handle) const;
  };
  std::unique_ptr<void, Closer> m_handle;
  std::string m_error;
  Dll_Echo_capture_t m_capture = nullptr;
  Dll_Echo_playback_t m_playback = nullptr;
  Dll_AEC_Set_t m_aecSet = nullptr;
  Dll_NS_Set_t m_nsSet = nullptr;
  Dll_AGC2_Set_t m_agc2Set = nullptr;
  Dll_AllSet_t m_allSet = nullptr;
};

}  // namespace echobox
