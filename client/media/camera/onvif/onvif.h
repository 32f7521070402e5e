// The camera's device and media services as far as this client asks them:
// the device's capabilities, the media profiles and a profile's stream
// address, under a WS-Security UsernameToken. soapcpp2 makes the bindings
// from this file at build time.

#import "wsse.h"

//gsoap tds service name: Device
//gsoap tds service namespace: http://www.onvif.org/ver10/device/wsdl
//gsoap tds service style: document
//gsoap tds service encoding: literal
//gsoap tds schema namespace: http://www.onvif.org/ver10/device/wsdl
//gsoap tds schema form: qualified

//gsoap trt service name: Media
//gsoap trt service namespace: http://www.onvif.org/ver10/media/wsdl
//gsoap trt service style: document
//gsoap trt service encoding: literal
//gsoap trt schema namespace: http://www.onvif.org/ver10/media/wsdl
//gsoap trt schema form: qualified

//gsoap tt schema namespace: http://www.onvif.org/ver10/schema
//gsoap tt schema form: qualified


#import "stlvector.h"

typedef std::string xsd__anyURI;
typedef std::string xsd__string;

enum tt__CapabilityCategory {
  tt__CapabilityCategory__All,
  tt__CapabilityCategory__Analytics,
  tt__CapabilityCategory__Device,
  tt__CapabilityCategory__Events,
  tt__CapabilityCategory__Imaging,
  tt__CapabilityCategory__Media,
  tt__CapabilityCategory__PTZ
};

enum tt__VideoEncoding { tt__VideoEncoding__JPEG, tt__VideoEncoding__MPEG4, tt__VideoEncoding__H264 };
enum tt__AudioEncoding { tt__AudioEncoding__G711, tt__AudioEncoding__G726, tt__AudioEncoding__AAC };
enum tt__StreamType { tt__StreamType__RTP_Unicast, tt__StreamType__RTP_Multicast };
enum tt__TransportProtocol {
  tt__TransportProtocol__UDP,
  tt__TransportProtocol__TCP,
  tt__TransportProtocol__RTSP,
  tt__TransportProtocol__HTTP
};

class tt__MediaCapabilities {
 public:
  xsd__anyURI XAddr 1;
};

class tt__EventCapabilities {
 public:
  xsd__anyURI XAddr 1;
};

class tt__Capabilities {
 public:
  tt__EventCapabilities* Events 0;
  tt__MediaCapabilities* Media 0;
};

class tt__VideoResolution {
 public:
  int Width 1;
  int Height 1;
};

class tt__VideoEncoderConfiguration {
 public:
  @std::string token 1;
  xsd__string Name 1;
  int UseCount 1;
  enum tt__VideoEncoding Encoding 1;
  tt__VideoResolution* Resolution 1;
};

class tt__AudioEncoderConfiguration {
 public:
  @std::string token 1;
  xsd__string Name 1;
  int UseCount 1;
  enum tt__AudioEncoding Encoding 1;
};

class tt__Profile {
 public:
  @std::string token 1;
  xsd__string Name 1;
  tt__VideoEncoderConfiguration* VideoEncoderConfiguration 0;
  tt__AudioEncoderConfiguration* AudioEncoderConfiguration 0;
};

class tt__Transport {
 public:
  enum tt__TransportProtocol Protocol 1;
};

class tt__StreamSetup {
 public:
  enum tt__StreamType Stream 1;
  tt__Transport* Transport 1;
};

class tt__MediaUri {
 public:
  xsd__anyURI Uri 1;
  bool InvalidAfterConnect 1;
  bool InvalidAfterReboot 1;
  xsd__string Timeout 1;
};

class _tds__GetCapabilities {
 public:
  std::vector<enum tt__CapabilityCategory> Category 0;
};

class _tds__GetCapabilitiesResponse {
 public:
  tt__Capabilities* Capabilities 1;
};

class _trt__GetProfiles {};

class _trt__GetProfilesResponse {
 public:
  std::vector<tt__Profile*> Profiles 0;
};

class _trt__GetStreamUri {
 public:
  tt__StreamSetup* StreamSetup 1;
  std::string ProfileToken 1;
};

class _trt__GetStreamUriResponse {
 public:
  tt__MediaUri* MediaUri 1;
};

//gsoap tds service method-action: GetCapabilities http://www.onvif.org/ver10/device/wsdl/GetCapabilities
int __tds__GetCapabilities(_tds__GetCapabilities* tds__GetCapabilities,
                           _tds__GetCapabilitiesResponse& tds__GetCapabilitiesResponse);

//gsoap trt service method-action: GetProfiles http://www.onvif.org/ver10/media/wsdl/GetProfiles
int __trt__GetProfiles(_trt__GetProfiles* trt__GetProfiles, _trt__GetProfilesResponse& trt__GetProfilesResponse);

//gsoap trt service method-action: GetStreamUri http://www.onvif.org/ver10/media/wsdl/GetStreamUri
int __trt__GetStreamUri(_trt__GetStreamUri* trt__GetStreamUri, _trt__GetStreamUriResponse& trt__GetStreamUriResponse);
