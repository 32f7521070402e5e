// What the client core needs to know to open its channels: the DIZ the
// user logged in to and the one chosen for the meeting's media (the same,
// or a slave DIZ), the ports, who the user is with the session token of the
// accepted login, the room, and the video sender's settings. Filled once
// from Client.ini and the login before the channels open.
#pragma once

#include <cstdint>
#include <string>

class CClientSettings;

struct ConferenceSettings {
  std::string serverAddress;   // the configured DIZ, dotted IPv4
  std::string connectAddress;  // the DIZ chosen at login for the media
  uint16_t controlPort = 7210;
  uint16_t audioPort = 7202;
  uint16_t videoPort = 7204;
  uint16_t filePort = 7206;  // fixed in the server; only tests move it
  std::string userName;      // UTF-8
  std::string sessionToken;  // from the accepted login
  int room = 0;              // the room number (the settings' group)
  std::string roomName;      // the room chosen at login (UTF-8)
  std::string roomCreator;   // the user who created it
  bool p2pVideo = false;     // the server's peer-to-peer video setting
  std::string videoCodec = "H264";
  int videoFps = 25;
  int videoBitrate = 200'000;  // bits per second
  bool limitVideoBandwidth = false;
  bool testVideo = false;  // dummy payloads instead of the camera
};

// The settings of Client.ini with the login's token; the connect address
// falls back to the server's when none was chosen.
ConferenceSettings ConferenceSettingsFrom(const CClientSettings& settings, const std::string& sessionToken);
