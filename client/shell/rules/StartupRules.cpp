#include "client/shell/rules/StartupRules.h"

#include <string_view>

#include "client/settings/CClientSettings.h"

std::vector<std::string> PositionalArguments(int argc, const char* const* argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--home") {
      ++i;  // and its folder
      continue;
    }
    if (a.starts_with("--home=")) continue;
    out.emplace_back(a);
  }
  return out;
}

std::string CommandLineText(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& a : arguments) {
    if (!line.empty()) line += ' ';
    line += a;
  }
  return line;
}

LoginMode ChooseLoginMode(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return LoginMode::Interactive;
  for (const std::string& a : arguments)
    if (a.find('?') != std::string::npos) return LoginMode::LaunchString;
  return LoginMode::Automatic;
}

LoginParameters LoginParametersFrom(const std::vector<std::string>& arguments) {
  auto at = [&](size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
  LoginParameters p;
  p.server = at(0);
  p.userName = at(1);
  p.password = at(2);
  p.role = CClientSettings::DecimalValue(at(3));
  p.room = CClientSettings::DecimalValue(at(4));
  p.roomPassword = at(5);
  return p;
}

std::optional<MediaProfile> AutoRoomProfile(int networkClass) {
  switch (networkClass) {
    case 0:
      return MediaProfile{0, std::nullopt, 6, 9, std::nullopt};
    case 1:
      return MediaProfile{1, 20, 8, 7, std::nullopt};
    case 2:
      return MediaProfile{1, 12, 9, 5, std::nullopt};
    case 3:
      return MediaProfile{1, 10, 10, 4, std::nullopt};
    case 4:
      return MediaProfile{1, 3, 13, 3, std::nullopt};
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return MediaProfile{0, std::nullopt, 6, 7, std::nullopt};
    default:
      return std::nullopt;
  }
}

std::optional<MediaProfile> CommandLineClassProfile(int networkClass) {
  switch (networkClass) {
    case 0:
      return MediaProfile{0, 25, 6, std::nullopt, std::nullopt};
    case 1:
      return MediaProfile{0, 25, 7, std::nullopt, std::nullopt};
    case 2:
      return MediaProfile{0, 20, 8, std::nullopt, std::nullopt};
    case 3:
      return MediaProfile{1, 8, 11, std::nullopt, std::nullopt};
    case 4:
      return MediaProfile{1, 4, 13, std::nullopt, std::nullopt};
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return MediaProfile{0, 20, 6, std::nullopt, std::nullopt};
    default:
      return std::nullopt;
  }
}

std::optional<MediaProfile> RoomDialogProfile(int networkClass) {
  switch (networkClass) {
    case 0:
      return MediaProfile{0, 25, 6, 9, 0};
    case 1:
      return MediaProfile{0, 25, 6, 8, 0};
    case 2:
      return MediaProfile{0, 20, 6, 8, 0};
    case 3:
      return MediaProfile{1, 10, 7, 7, 1};
    case 4:
      return MediaProfile{1, 3, 10, 5, 1};
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return MediaProfile{0, std::nullopt, 6, 9, 0};
    default:
      return std::nullopt;
  }
}

MediaProfile NetworkChoiceProfile(int networkClass) {
  switch (networkClass) {
    case 1:
      return MediaProfile{1, 15, 8, std::nullopt, std::nullopt};
    case 2:
      return MediaProfile{1, 9, 9, std::nullopt, std::nullopt};
    case 3:
      return MediaProfile{1, 8, 11, std::nullopt, std::nullopt};
    case 4:
      return MediaProfile{1, 4, 13, std::nullopt, std::nullopt};
    default:
      return MediaProfile{0, 20, 6, std::nullopt, std::nullopt};
  }
}

std::optional<RoomEntry> MatchAutoRoom(const std::vector<RoomEntry>& rooms, int room) {
  std::optional<RoomEntry> match;
  for (const RoomEntry& e : rooms)
    if (e.id == room) match = e;  // the last one wins
  return match;
}

namespace {

void ApplyProfile(CClientSettings& settings, const MediaProfile& p) {
  settings.SetIsLimitVideoBandwidth(p.limitVideoBandwidth);
  if (p.fps) settings.SetVideoFps(*p.fps);
  settings.SetAudioBufferSize(p.audioBufferSize);
  if (p.audioQuality) settings.SetAudioQuality(*p.audioQuality);
  if (p.audioEncodeMode) settings.SetAudioEncodeMode(*p.audioEncodeMode);
}

void ApplyRoomProfile(CClientSettings& settings, const RoomEntry& room,
                      const std::optional<MediaProfile>& profile) {
  if (!profile) return;
  settings.SetNetworkType(room.networkClass);
  if (settings.GetVideoCodec() == "H264") settings.SetVideoBps(room.videoBitRate);
  settings.SetFileBandwidth(room.fileBandwidth);
  ApplyProfile(settings, *profile);
}

}  // namespace

void ApplyAutoRoomProfile(CClientSettings& settings, const RoomEntry& room) {
  ApplyRoomProfile(settings, room, AutoRoomProfile(room.networkClass));
}

void ApplyRoomDialogProfile(CClientSettings& settings, const RoomEntry& room) {
  ApplyRoomProfile(settings, room, RoomDialogProfile(room.networkClass));
}

void ApplyNetworkChoice(CClientSettings& settings, int networkClass, int videoBps, int fileBandwidth) {
  settings.SetNetworkType(networkClass);
  ApplyProfile(settings, NetworkChoiceProfile(networkClass));
  settings.SetVideoBps(videoBps);
  settings.SetFileBandwidth(fileBandwidth);
}

void ApplyCommandLineClass(CClientSettings& settings, const RoomEntry& room) {
  const std::optional<MediaProfile> profile = CommandLineClassProfile(room.networkClass);
  if (!profile) return;
  settings.SetNetworkType(room.networkClass);
  settings.SetVideoBps(room.videoBitRate);
  settings.SetFileBandwidth(room.fileBandwidth);
  ApplyProfile(settings, *profile);
}
