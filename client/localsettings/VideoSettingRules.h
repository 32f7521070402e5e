// The video settings dialog's rules without a window ("视频设置"): its
// lists (resolutions, frame rates, bit-rate limits, decoding modes,
// codecs, transports), what it selects when it opens, how typed numbers
// are read, and the confirmation that writes Client.ini and the main
// window's state and says whether the capture must be made again.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CClientSettings;

namespace videosettings {

struct Resolution {
  const char* text;
  int width, height;
};
// In the combo's order; the last two only with the 4K switch on.
inline constexpr std::array<Resolution, 8> kResolutions = {{{"352*288", 352, 288},
                                                            {"640*480", 640, 480},
                                                            {"704*576", 704, 576},
                                                            {"720*576", 720, 576},
                                                            {"1280*720", 1280, 720},
                                                            {"1920*1080", 1920, 1080},
                                                            {"2560*1440(2k)", 2560, 1440},
                                                            {"3840*2160(4k)", 3840, 2160}}};
int ResolutionCount(bool is4K);
// The position whose width is `width` among the listed ones; -1 for none.
int ResolutionPosition(int width, bool is4K);

inline constexpr char kNoLimit[] = "无限制";
// "1" to "30".
std::vector<std::string> FrameRateItems();
// "无限制", "40" to "90" by 10, "100" to "1400" by 50 (34 items).
std::vector<std::string> BitRateItems();
inline constexpr std::array<const char*, 3> kDecodingModes = {"软件解码", "Dxva2硬件解码", "D3D11硬件解码"};
inline constexpr std::array<const char*, 2> kPriorities = {"质量优先", "帧数优先"};

// The hidden codec and transport combos (their texts sorted as shown).
struct Transport {
  const char* text;
  const char* setting;  // the text written to videoReliability
  int value;            // the main window's transport value
};
inline constexpr std::array<Transport, 3> kTransports = {{{"不可靠传输", "UNRELIABLE", 0},
                                                          {"较可靠传输", "RELIABLE_SEQUENCED", 4},
                                                          {"最可靠传输", "RELIABLE_ORDERED", 3}}};

// The first item that begins with `prefix`; -1 when none does.
int FirstStartingWith(const std::vector<std::string>& items, std::string_view prefix);
// The leading decimal number of a typed text (spaces before it skipped); 0
// when it has none.
int LeadingNumber(std::string_view text);
// A typed or chosen frame rate: its number when 1 to 30, else nothing (a
// rate of 0 would divide by zero in the capture).
std::optional<int> FrameRateOf(std::string_view text);
// A typed or chosen bit-rate limit in kbit/s, "无限制" counting as 0: its
// number when 0 or 40 to 1400, else nothing (a text without a number
// reads as 0, no limit).
std::optional<int> BitRateOf(std::string_view text);

// The device to select when the dialog opens: `deviceNumber` is the main
// window's (1-based), `listed` the entries of the combo, `counted` the
// devices counted. selected -1: none; renumbered: the main window's number
// becomes 1.
struct DevicePick {
  int selected = -1;
  bool renumbered = false;
};
DevicePick PickDevice(int deviceNumber, int listed, int counted);

// The main window's video state (bit rate in bit/s).
struct FrameVideo {
  int width = 0, height = 0;
  std::string codec = "H264";
  int fps = 20;
  int deviceNumber = 1;
  std::string deviceName;
  int bitRate = 200'000;
  int priority = 0;  // 0 quality, 1 frame rate
  int transport = 0;
  int limitBandwidth = 0, mirror = 0, deinterlace = 0;
  int minQuality = 0, maxQuality = 0;
  int mjpeg = 0;
  int decodingMode = 0;
  bool is4K = false;
};

// What the dialog remembered when it opened.
struct Opening {
  int resolution = -1;
  std::string fps;
  std::string bps;
  int deviceNumber = 0;
};

// The controls as "确定" reads them.
struct Controls {
  std::string fpsText;
  int resolution = -1;  // position, -1 none
  int device = -1;      // position, -1 none
  std::string deviceText;
  std::string bpsText;  // "无限制" or a number
  int priority = 0;
  int transport = -1;  // position in kTransports, -1 none
  bool limitBandwidth = false, mirror = false, deinterlace = false;
  int quality = 1;
  bool mjpeg = false;
};

// "确定": writes the settings and the main window's state as the dialog's
// confirmation does, and says whether the capture must be made again.
bool Confirm(const Controls& controls, const Opening& opening, FrameVideo& frame, CClientSettings& settings);

}  // namespace videosettings
