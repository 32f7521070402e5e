// The main window's rules that need no window: the media settings it copies
// from Client.ini with their limits, the question switches, the window
// title, the status panes and their first texts, the dock sizes for a
// screen, the tab kept between runs, the sign-in count-down and the
// start-up steps that close the splash.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CClientSettings;
class CIniFile;

// The media settings the window copies once, limits applied.
struct FrameMediaSettings {
  int imageWidth = 0, imageHeight = 0;
  int videoDeviceId = 1;        // below 1 becomes 1
  int audioInputDeviceId = 0;   // as read (the device start clamps it)
  int audioOutputDeviceId = 0;  // negative becomes 0
  int videoFps = 20;            // 0 or less becomes 20
  int videoBitrate = 200'000;   // bits per second: bps x 1000, 0 or less becomes 200,000
  std::string videoCodec = "H264";
  bool isG726 = false;
  int audioBufferSize = 0;
  int limitVideoBandwidth = 0;
  int fileBandwidth = 0;
  int minQuality = 0, maxQuality = 0, isVbr = 0, deinterlace = 0;
  std::string videoDeviceName;  // the camera's name as the video settings last chose it
  int videoReliability = 0;     // the video transport: 0, 4 or 3 (videoReliability)
  int isTestVideo = 0, isTestAudio = 0;
  int isNs = 0, isAgc = 0, isAec = 0, aecMode = 0;
  int mjpegEncode = 0, mirrorVideo = 0, is4K = 0, hardwareAcceleration = 0;
  int autoRecordScreen = 0;
  std::string recordScreenPath;
  int autoRecordLocalVideo = 0;
  std::string recordLocalVideoPath;
  int screenAudioMode = 0;
  int isDelHotKey1 = 0, isDelHotKey2 = 0;
  int comPort = 0, comBaud = 0;
  bool showBanner = false;
  std::string bannerText;
  uint32_t bannerColor = 0, textColor = 0;
  bool bannerTransparent = false, bannerRun = false;
  int bannerSite = 0, textSite = 0;
  int bannerSpeed = 1;  // 1 to 3
  int audioQuality = 0;
};

// Reads the settings in the order the window copies them; the video codec
// setting is rewritten to "H264" first.
FrameMediaSettings ReadFrameMediaSettings(CClientSettings& settings);
// A colour setting (low bytes b0, b1, b2) as the window draws it: the three
// bytes reversed under an opaque alpha.
uint32_t FrameColour(uint32_t setting);

// Each question is put to the user while its key is 0 or missing.
struct AskFlags {
  bool speakRequest = true, signIn = true, chairmanRequest = true, moviePlay = true;
};
AskFlags ReadAskFlags(const CIniFile& ini);

// "Tandora多媒体视频会议系统 " + version + " (" + room + ")".
std::string FrameTitle(std::string_view version, std::string_view roomName);
// ClientVersion.xml (an INI file): section "Version", key "version",
// "1.0" when missing, at most 127 characters.
std::string ReadClientVersion(const std::string& path);

// The status bar: pane ids and widths, in order.
struct StatusPane {
  int id;
  int width;
};
constexpr std::array<StatusPane, 10> kStatusPanes = {{{160, 140},
                                                      {161, 50},
                                                      {162, 90},
                                                      {163, 90},
                                                      {164, 90},
                                                      {166, 195},
                                                      {167, 170},
                                                      {173, 185},
                                                      {127, 90},
                                                      {1255, 600}}};
std::string UserPaneText(std::string_view userName, bool chairman);
std::string ModePaneText(int conferenceMode);

// The dock sizes for a screen of `width` x `height` (Qt's logical pixels,
// which already carry the screen's scale).
struct PaneSizes {
  int left = 0;         // A: text, local video, user info and control panes
  int right = 0;        // B: the three remote video panes
  int localVideo = 0;   // L
  int userControl = 0;  // C
  int userInfo = 0;     // U
  bool operator==(const PaneSizes&) const = default;
};
PaneSizes ComputePaneSizes(int width, int height);

// The four meeting tabs, in their order, and the "activeTab" key.
enum class MeetingTab { Video = 0, ScreenShare = 1, Cobro = 2, Whiteboard = 3 };
MeetingTab TabFromKey(int activeTab);           // 1, 2, 3; anything else the whiteboard
int KeyFromTab(std::optional<MeetingTab> tab);  // the value written at close

// The start-up steps: 1 audio, 2 video, 3 control channel connected, 6 the
// own user number known. Every report advances the splash; the first time
// all four are in, the start-up completes (once per process).
class StartupSteps {
 public:
  // True when this report completes the start-up.
  bool Report(int step);
  bool Done(int step) const { return step >= 1 && step <= 6 && m_done[step - 1]; }
  bool Completed() const { return m_completed; }
  int Reports() const { return m_reports; }

 private:
  std::array<bool, 6> m_done{};
  bool m_completed = false;
  int m_reports = 0;
};

// Where a new popup notice of `width` x `height` goes: at the bottom right
// of the screen's work area, moved up above every notice still shown that
// it would overlap, never above the work area's top.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
  bool Overlaps(const ScreenRect& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
};
ScreenRect PositionPopupNotice(const ScreenRect& workArea, int width, int height,
                               const std::vector<ScreenRect>& shown);

// The scroll size of a shared screen of `width` x `height` in the screen
// view: a screen as wide as this one (its width rounded down to 16, as the
// sharer's capture rounds it) loses the 6 pixels of its frame, any other is
// shown whole. Nothing for a size no screen has.
struct ScreenSize {
  int width = 0, height = 0;
  bool operator==(const ScreenSize&) const = default;
};
std::optional<ScreenSize> SharedScreenScrollSize(intptr_t width, intptr_t height, int localScreenWidth);
