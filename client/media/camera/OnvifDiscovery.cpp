#include "client/media/camera/OnvifDiscovery.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Device.nsmap"
#include "client/media/camera/OnvifUri.h"
#include "soapDeviceProxy.h"
#include "soapMediaProxy.h"
#include "wsseapi.h"

namespace {

constexpr int kTimeoutSeconds = 10;

struct ContextFreer {
  void operator()(soap* s) const {
    soap_destroy(s);
    soap_end(s);
    soap_done(s);
    soap_free(s);
  }
};
using Context = std::unique_ptr<soap, ContextFreer>;

Context onvif_new_context(int timeout) {
  Context s(soap_new2(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING));
  if (!s) return s;
  soap_set_namespaces(s.get(), namespaces);
  s->send_timeout = s->recv_timeout = s->connect_timeout = timeout;
  soap_register_plugin(s.get(), soap_wsse);
  return s;
}

void onvif_log_soap_error(soap* s, const char* label) {
  const char* code = *soap_faultcode(s) ? *soap_faultcode(s) : "";
  const char* text = *soap_faultstring(s) ? *soap_faultstring(s) : "";
  if (label)
    std::printf("[soap] %s error: %d, %s, %s\n", label, s->error, code, text);
  else
    std::printf("[soap] error: %d, %s, %s\n", s->error, code, text);
}

int onvif_add_digest_auth(soap* s, const OnvifCredentials& who) {
  const int err = soap_wsse_add_UsernameTokenDigest(s, nullptr, who.user.c_str(), who.password.c_str());
  if (err != SOAP_OK) onvif_log_soap_error(s, "add_UsernameTokenDigest");
  return err;
}

void Copy(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

void Line(int level, const char* format, const std::string& value) {
  std::printf("%*s|- ", level * 3, "");
  std::printf(format, value.c_str());
  std::printf("\n");
}

const char* VideoName(tt__VideoEncoding e) {
  switch (e) {
    case tt__VideoEncoding__JPEG:
      return "JPEG";
    case tt__VideoEncoding__MPEG4:
      return "MPEG4";
    case tt__VideoEncoding__H264:
      return "H264";
  }
  return "unknown";
}

const char* AudioName(tt__AudioEncoding e) {
  switch (e) {
    case tt__AudioEncoding__G711:
      return "G711";
    case tt__AudioEncoding__G726:
      return "G726";
    case tt__AudioEncoding__AAC:
      return "AAC";
  }
  return "unknown";
}

void DumpBegin(const char* name) { std::printf("\n================= + %s + >>>\n", name); }
void DumpEnd(const char* name) { std::printf("================= - %s - <<<\n", name); }

}  // namespace

int onvif_query_capabilities(const char* deviceAddress, const OnvifCredentials& who,
                             onvif_capability_addrs& out) {
  std::memset(&out, 0, sizeof out);
  Context s = onvif_new_context(kTimeoutSeconds);
  if (!s) return SOAP_EOM;
  if (const int err = onvif_add_digest_auth(s.get(), who)) return err;
  DeviceProxy device(s.get());
  _tds__GetCapabilities request;
  request.Category.push_back(tt__CapabilityCategory__All);
  _tds__GetCapabilitiesResponse response;
  if (device.GetCapabilities(deviceAddress, nullptr, &request, response) != SOAP_OK) {
    onvif_log_soap_error(s.get(), "GetCapabilities");
    return s->error;
  }
  const char* name = "dump_tds__GetCapabilitiesResponse";
  DumpBegin(name);
  if (tt__Capabilities* c = response.Capabilities) {
    if (c->Media) {
      Copy(out.media, sizeof out.media, c->Media->XAddr);
      Line(0, "Media.XAddr: %s", c->Media->XAddr);
    }
    if (c->Events) {
      Copy(out.events, sizeof out.events, c->Events->XAddr);
      Line(0, "Events.XAddr: %s", c->Events->XAddr);
    }
  }
  DumpEnd(name);
  return SOAP_OK;
}

int onvif_query_profiles(const char* mediaAddress, const OnvifCredentials& who,
                         std::vector<onvif_profile_entry>& out) {
  out.clear();
  Context s = onvif_new_context(kTimeoutSeconds);
  if (!s || onvif_add_digest_auth(s.get(), who) != SOAP_OK) return 0;
  // No media service: nothing to ask (gSOAP would write the request to the
  // standard output).
  if (!*mediaAddress) {
    s->error = SOAP_TCP_ERROR;
    onvif_log_soap_error(s.get(), "GetProfiles");
    return 0;
  }
  MediaProxy media(s.get());
  _trt__GetProfiles request;
  _trt__GetProfilesResponse response;
  if (media.GetProfiles(mediaAddress, nullptr, &request, response) != SOAP_OK) {
    onvif_log_soap_error(s.get(), "GetProfiles");
    return 0;
  }
  const char* name = "dump_trt__GetProfilesResponse";
  DumpBegin(name);
  for (const tt__Profile* p : response.Profiles) {
    if (!p) continue;
    onvif_profile_entry e{};
    Copy(e.token, sizeof e.token, p->token);
    Line(0, "Profiles.token: %s", p->token);
    Line(1, "Name: %s", p->Name);
    if (const tt__VideoEncoderConfiguration* v = p->VideoEncoderConfiguration) {
      Copy(e.videoEncoderToken, sizeof e.videoEncoderToken, v->token);
      Line(1, "VideoEncoderConfiguration.token: %s", v->token);
      Line(2, "Encoding: %s", VideoName(v->Encoding));
      if (v->Resolution) {
        e.width = v->Resolution->Width;
        e.height = v->Resolution->Height;
        Line(2, "Resolution: %s", std::to_string(e.width) + " x " + std::to_string(e.height));
      }
    }
    if (const tt__AudioEncoderConfiguration* a = p->AudioEncoderConfiguration)
      Line(1, "AudioEncoderConfiguration.Encoding: %s", AudioName(a->Encoding));
    out.push_back(e);
  }
  DumpEnd(name);
  return static_cast<int>(out.size());
}

int onvif_query_stream_uri(const char* mediaAddress, const OnvifCredentials& who, const char* profileToken,
                           char* out, size_t size) {
  std::memset(out, 0, size);
  Context s = onvif_new_context(kTimeoutSeconds);
  if (!s) return SOAP_EOM;
  if (const int err = onvif_add_digest_auth(s.get(), who)) return err;
  MediaProxy media(s.get());
  tt__Transport transport;
  transport.Protocol = tt__TransportProtocol__RTSP;
  tt__StreamSetup setup;
  setup.Stream = tt__StreamType__RTP_Unicast;
  setup.Transport = &transport;
  _trt__GetStreamUri request;
  request.StreamSetup = &setup;
  request.ProfileToken = profileToken;
  _trt__GetStreamUriResponse response;
  if (media.GetStreamUri(mediaAddress, nullptr, &request, response) != SOAP_OK) {
    onvif_log_soap_error(s.get(), "GetServices");
    return s->error;
  }
  const char* name = "dump_trt__GetStreamUriResponse";
  DumpBegin(name);
  if (response.MediaUri) Line(0, "MediaUri.Uri: %s", response.MediaUri->Uri);
  DumpEnd(name);
  if (!response.MediaUri) return -1;
  const std::string& uri = response.MediaUri->Uri;
  if (uri.size() >= size) {
    std::printf("Not enough cache!\n");
    return -1;
  }
  std::memcpy(out, uri.data(), uri.size());
  return 0;
}

bool QueryStreamUris(const std::string& deviceAddress, const OnvifCredentials& who,
                     std::vector<std::string>& found) {
  onvif_capability_addrs addresses;
  onvif_query_capabilities(deviceAddress.c_str(), who, addresses);
  std::vector<onvif_profile_entry> profiles;
  if (onvif_query_profiles(addresses.media, who, profiles) < 1) return false;
  for (const onvif_profile_entry& p : profiles) {
    char uri[128];
    char made[178];
    std::memset(made, 0, sizeof made);
    if (onvif_query_stream_uri(addresses.media, who, p.token, uri, sizeof uri) == 0)
      rtsp_uri_insert_credentials(uri, who.user.c_str(), who.password.c_str(), made, sizeof made);
    found.emplace_back(made);
  }
  return true;
}
