#include "client/core/ConferenceSettings.h"

#include <cstdint>

#include "client/settings/CClientSettings.h"

ConferenceSettings ConferenceSettingsFrom(const CClientSettings& s, const std::string& sessionToken) {
  ConferenceSettings c;
  c.serverAddress = s.GetServerIp();
  c.connectAddress = s.GetConnectAddress();
  if (c.connectAddress.empty()) c.connectAddress = c.serverAddress;
  const auto port = [](int v, uint16_t fallback) {
    return v > 0 && v <= 65535 ? static_cast<uint16_t>(v) : fallback;
  };
  c.controlPort = port(s.GetControlPort(), 7210);
  c.audioPort = port(s.GetAudioPort(), 7202);
  c.videoPort = port(s.GetVideoPort(), 7204);
  c.filePort = port(s.GetFilePort(), 7206);
  c.userName = s.GetUserName();
  c.sessionToken = sessionToken;
  c.room = s.GetGroup();
  c.videoCodec = s.GetVideoCodec();
  // fps and bps (kbit/s) as the main frame reads them: 0 or less take the defaults.
  c.videoFps = s.GetVideoFps() > 0 ? s.GetVideoFps() : 20;
  c.videoBitrate =
      s.GetVideoBps() > 0 && s.GetVideoBps() <= INT32_MAX / 1000 ? s.GetVideoBps() * 1000 : 200'000;
  c.limitVideoBandwidth = s.GetIsLimitVideoBandwidth() != 0;
  c.testVideo = s.GetIsTestVideo() != 0;
  return c;
}
