// Outside input of the remote settings: a received document (code page 936)
// read as audio and as video settings, and an apply of what it holds to a
// settings file, which must keep every value in its range.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "client/commands/RemoteSettings.h"
#include "client/settings/CClientSettings.h"

namespace {
// A settings file in a folder of the run's own, removed at exit.
char g_folder[] = "/tmp/remote-settings-fuzz.XXXXXX";
const std::string& Folder() {
  static const std::string folder = [] {
    if (!::mkdtemp(g_folder)) std::abort();
    std::atexit([] { std::filesystem::remove_all(g_folder); });
    return std::string(g_folder);
  }();
  return folder;
}
CClientSettings& Settings() {
  static CClientSettings settings(Folder() + "/Client.ini", std::make_unique<secret::DataProtection>(
                                                                "TandoraFuzz", Folder() + "/key", false));
  return settings;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RemoteAudioSettings audio;
  RemoteVideoSettings video;
  const bool hasAudio = ParseRemoteAudioSetting(text, audio);
  const bool hasVideo = ParseRemoteVideoSetting(text, video);
  CClientSettings& s = Settings();
  // A value either stays as it was or lands in its range.
  auto kept = [](int before, int after, int low, int high) {
    return after == before || (after >= low && after <= high);
  };
  if (hasAudio) {
    const int buffer = s.GetAudioBufferSize(), quality = s.GetAudioQuality();
    remotesettings::ApplyAudio(s, audio, audio.inputs.size(), audio.outputs.size());
    if (!kept(buffer, s.GetAudioBufferSize(), remotesettings::kMinBuffer, remotesettings::kMaxBuffer) ||
        !kept(quality, s.GetAudioQuality(), remotesettings::kMinAudioQuality,
              remotesettings::kMaxAudioQuality))
      __builtin_trap();
  }
  if (hasVideo) {
    const int fps = s.GetVideoFps(), bps = s.GetVideoBps();
    remotesettings::ApplyVideo(s, video, video.devices.size());
    if (!kept(fps, s.GetVideoFps(), remotesettings::kMinFps, remotesettings::kMaxFps) ||
        !kept(bps, s.GetVideoBps(), remotesettings::kMinBps, remotesettings::kMaxBps))
      __builtin_trap();
  }
  return 0;
}
