// The tests' ONVIF camera: the device service on PORT and the media service
// on PORT + 1 of 127.0.0.1, each request checked against USER and PASSWORD
// (a UsernameToken digest); one media profile per URI given, in order.
//
//   onvif_stand_in PORT USER PASSWORD [URI...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Device.nsmap"
#include "soapDeviceService.h"
#include "soapMediaService.h"
#include "wsseapi.h"

namespace {

std::string g_user, g_password;
std::vector<std::string> g_uris;
int g_port = 0;

// Zero when the request carries the right user and password.
int Refused(soap* s) {
  const char* user = soap_wsse_get_Username(s);
  if (!user || g_user != user) return soap_wsse_sender_fault(s, "unknown user", nullptr);
  if (soap_wsse_verify_Password(s, g_password.c_str()) != SOAP_OK) return s->error;
  soap_wsse_delete_Security(s);
  return 0;
}

class Device : public DeviceService {
 public:
  int GetCapabilities(_tds__GetCapabilities*, _tds__GetCapabilitiesResponse& response) override {
    if (const int err = Refused(soap)) return err;
    response.Capabilities = soap_new_tt__Capabilities(soap);
    response.Capabilities->Media = soap_new_tt__MediaCapabilities(soap);
    response.Capabilities->Media->XAddr = "http://127.0.0.1:" + std::to_string(g_port + 1) + "/onvif/media";
    response.Capabilities->Events = soap_new_tt__EventCapabilities(soap);
    response.Capabilities->Events->XAddr = "http://127.0.0.1:" + std::to_string(g_port) + "/onvif/events";
    return SOAP_OK;
  }
};

class Media : public MediaService {
 public:
  int GetProfiles(_trt__GetProfiles*, _trt__GetProfilesResponse& response) override {
    if (const int err = Refused(soap)) return err;
    for (size_t i = 0; i < g_uris.size(); ++i) {
      tt__Profile* p = soap_new_tt__Profile(soap);
      p->token = "profile_" + std::to_string(i + 1);
      p->Name = "mainStream";
      p->VideoEncoderConfiguration = soap_new_tt__VideoEncoderConfiguration(soap);
      p->VideoEncoderConfiguration->token = "encoder_" + std::to_string(i + 1);
      p->VideoEncoderConfiguration->Encoding = tt__VideoEncoding__H264;
      p->VideoEncoderConfiguration->Resolution = soap_new_tt__VideoResolution(soap);
      p->VideoEncoderConfiguration->Resolution->Width = 320;
      p->VideoEncoderConfiguration->Resolution->Height = 240;
      response.Profiles.push_back(p);
    }
    return SOAP_OK;
  }
  int GetStreamUri(_trt__GetStreamUri* request, _trt__GetStreamUriResponse& response) override {
    if (const int err = Refused(soap)) return err;
    for (size_t i = 0; i < g_uris.size(); ++i)
      if (request && request->ProfileToken == "profile_" + std::to_string(i + 1)) {
        response.MediaUri = soap_new_tt__MediaUri(soap);
        response.MediaUri->Uri = g_uris[i];
        response.MediaUri->Timeout = "PT0S";
        return SOAP_OK;
      }
    return soap_sender_fault(soap, "no such profile", nullptr);
  }
};

template <typename Service>
void Serve(int port) {
  Service service;
  soap_register_plugin(service.soap, soap_wsse);
  service.soap->bind_flags = SO_REUSEADDR;
  if (!soap_valid_socket(service.bind("127.0.0.1", port, 8))) {
    std::fprintf(stderr, "onvif_stand_in: cannot listen on %d\n", port);
    std::exit(1);
  }
  for (;;) {
    if (!soap_valid_socket(service.accept())) continue;
    service.serve();
    service.destroy();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: onvif_stand_in PORT USER PASSWORD [URI...]\n");
    return 2;
  }
  g_port = std::atoi(argv[1]);
  g_user = argv[2];
  g_password = argv[3];
  for (int i = 4; i < argc; ++i) g_uris.push_back(argv[i]);
  std::thread media([] { Serve<Media>(g_port + 1); });
  Serve<Device>(g_port);
}
