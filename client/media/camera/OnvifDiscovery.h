// Asking a network camera for its stream addresses over ONVIF (SOAP over
// HTTP, each request under a WS-Security UsernameToken digest): the
// device's media service address, the media profiles, and each profile's
// RTSP address. Each query makes its own gSOAP context and frees it. The
// answers are also written to the standard output as indented dumps; a
// failure as a "[soap]" line.
#pragma once

#include <string>
#include <vector>

struct onvif_capability_addrs {
  char media[128];
  char events[128];
};

struct onvif_profile_entry {
  char token[68];
  char videoEncoderToken[68];
  int width;
  int height;
};

struct OnvifCredentials {
  std::string user;
  std::string password;
};

// 0 with the addresses filled (zero-filled first), else the gSOAP error.
int onvif_query_capabilities(const char* deviceAddress, const OnvifCredentials& who,
                             onvif_capability_addrs& out);
// The profiles' count (0 on failure) with one entry each.
int onvif_query_profiles(const char* mediaAddress, const OnvifCredentials& who,
                         std::vector<onvif_profile_entry>& out);
// 0 with the profile's RTSP address in `out` (shorter than `size`); -1 for
// a missing or too long address ("Not enough cache!"), else the gSOAP error.
int onvif_query_stream_uri(const char* mediaAddress, const OnvifCredentials& who, const char* profileToken,
                           char* out, size_t size);

// The whole query: capabilities, profiles, and for each profile in order
// its address with the credentials put in (an empty entry where a step
// failed), appended to `found`. False when no profile was found.
bool QueryStreamUris(const std::string& deviceAddress, const OnvifCredentials& who,
                     std::vector<std::string>& found);
