#include "client/shell/rules/FrameRules.h"

#include <algorithm>

#include "client/settings/CClientSettings.h"
#include "common/util/CIniFile.h"

FrameMediaSettings ReadFrameMediaSettings(CClientSettings& s) {
  FrameMediaSettings m;
  m.imageWidth = s.GetImageWidth();
  m.imageHeight = s.GetImageHeight();
  m.videoDeviceId = std::max(1, s.GetVideoDeviceId());
  m.audioInputDeviceId = s.GetAudioInputDeviceId();
  m.audioOutputDeviceId = std::max(0, s.GetAudioOutputDeviceId());
  const int fps = s.GetVideoFps();
  m.videoFps = fps <= 0 ? 20 : fps;
  const int64_t bps = int64_t{s.GetVideoBps()} * 1000;
  m.videoBitrate = bps <= 0 ? 200'000 : static_cast<int>(std::min<int64_t>(bps, INT32_MAX));
  // The window sends H.264 whatever the file said.
  s.SetVideoCodec("H264");
  m.videoCodec = "H264";
  m.isG726 = s.GetAudioCodec() == "G726";
  m.audioBufferSize = s.GetAudioBufferSize();
  m.limitVideoBandwidth = s.GetIsLimitVideoBandwidth();
  m.fileBandwidth = s.GetFileBandwidth();
  m.minQuality = s.GetMinQuality();
  m.maxQuality = s.GetMaxQuality();
  m.isVbr = s.GetIsVBR();
  m.deinterlace = s.GetIsDeinterlace();
  m.isTestVideo = s.GetIsTestVideo();
  m.isTestAudio = s.GetIsTestAudio();
  m.isNs = s.GetIsNS();
  m.isAgc = s.GetIsAGC();
  m.isAec = s.GetIsAEC();
  m.aecMode = s.GetAECMode();
  m.mjpegEncode = s.GetIsMjpegEncode();
  m.mirrorVideo = s.GetIsMirrorVideo();
  m.is4K = s.GetIs4K();
  m.hardwareAcceleration = s.GetHardwareAC();
  m.autoRecordScreen = s.GetIsAutoRecordScreen();
  m.recordScreenPath = s.GetRecordScreenPath();
  m.autoRecordLocalVideo = s.GetIsAutoRecordLocalVideo();
  m.recordLocalVideoPath = s.GetRecordLocalVideoPath();
  m.screenAudioMode = s.GetScreenAudioMode();
  m.isDelHotKey1 = s.GetIsDelHotKey1();
  m.isDelHotKey2 = s.GetIsDelHotKey2();
  m.comPort = s.GetComPort();
  m.comBaud = s.GetComBit();
  m.showBanner = s.GetIsHF() != 0;
  m.bannerText = s.GetBannerStr();
  m.bannerColor = FrameColour(s.GetBannerColor());
  m.textColor = FrameColour(s.GetTextColor());
  m.bannerTransparent = s.GetIsBannerTransparent() != 0;
  m.bannerRun = s.GetIsBannerRun() != 0;
  m.bannerSite = s.GetBannerSite();
  m.textSite = s.GetTextSite();
  m.bannerSpeed = std::clamp(s.GetBannerSpeex(), 1, 3);
  m.audioQuality = s.GetAudioQuality();
  return m;
}

uint32_t FrameColour(uint32_t setting) {
  const uint32_t b0 = setting & 0xFF, b1 = (setting >> 8) & 0xFF, b2 = (setting >> 16) & 0xFF;
  return 0xFF000000u | b0 << 16 | b1 << 8 | b2;
}

AskFlags ReadAskFlags(const CIniFile& ini) {
  auto ask = [&](const char* key) { return ini.ReadInt("Client", key, 0) == 0; };
  return {ask("askSpeakMode"), ask("askSignMode"), ask("askControlMode"), ask("askMovieMode")};
}

std::string FrameTitle(std::string_view version, std::string_view roomName) {
  std::string title = "Tandora多媒体视频会议系统 ";
  title += version;
  title += " (";
  title += roomName;
  title += ')';
  return title;
}

std::string ReadClientVersion(const std::string& path) {
  std::string v = CIniFile(path).ReadString("Version", "version", "1.0", 128);
  return v;
}

std::string UserPaneText(std::string_view userName, bool chairman) {
  std::string text = "用户: ";
  text += userName;
  text += chairman ? "(主席)" : "(观众)";
  return text;
}

std::string ModePaneText(int conferenceMode) {
  if (conferenceMode == 0) return "自由模式";
  if (conferenceMode == 1) return "主席控制模式";
  return {};
}

PaneSizes ComputePaneSizes(int width, int height) {
  const float ratio = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  const float f = ratio <= 1.5f ? static_cast<float>(1.77 / ratio) : 1.0f;
  double a = width * (200.0 / 1920) * f;
  double b = width * (300.0 / 1920) * f;
  double l = height * (100.0 / 1080);
  double c = height * (65.0 / 1080);
  const double u = height * (300.0 / 1080);
  if (c < 65) {
    c = 65;
    l = 100;
  } else if (c > 95) {
    c = 95;
    l = 150;
  }
  PaneSizes s;
  s.left = std::max(200, static_cast<int>(a));
  s.right = std::max(250, static_cast<int>(b));
  s.localVideo = static_cast<int>(l);
  s.userControl = static_cast<int>(c);
  s.userInfo = static_cast<int>(u);
  return s;
}

MeetingTab TabFromKey(int activeTab) {
  switch (activeTab) {
    case 1:
      return MeetingTab::Video;
    case 2:
      return MeetingTab::ScreenShare;
    case 3:
      return MeetingTab::Cobro;
    default:
      return MeetingTab::Whiteboard;
  }
}

int KeyFromTab(std::optional<MeetingTab> tab) {
  if (!tab) return 0;
  switch (*tab) {
    case MeetingTab::Video:
      return 1;
    case MeetingTab::ScreenShare:
      return 2;
    case MeetingTab::Cobro:
      return 3;
    case MeetingTab::Whiteboard:
      return 0;
  }
  return 0;
}

bool StartupSteps::Report(int step) {
  ++m_reports;
  if (step == 1 || step == 2 || step == 3 || step == 5 || step == 6) m_done[step - 1] = true;
  if (m_completed || !(m_done[0] && m_done[1] && m_done[2] && m_done[5])) return false;
  m_completed = true;
  return true;
}

ScreenRect PositionPopupNotice(const ScreenRect& work, int width, int height,
                               const std::vector<ScreenRect>& shown) {
  ScreenRect r{work.x + work.width - width, work.y + work.height - height, width, height};
  // Each move goes above the notice it met; at most one move per notice.
  for (size_t moves = 0; moves <= shown.size(); ++moves) {
    const ScreenRect* hit = nullptr;
    for (const ScreenRect& o : shown)
      if (r.Overlaps(o) && (!hit || o.y < hit->y)) hit = &o;
    if (!hit) break;
    r.y = hit->y - height;
    if (r.y < work.y) {
      r.y = work.y;
      break;
    }
  }
  return r;
}

std::optional<ScreenSize> SharedScreenScrollSize(intptr_t width, intptr_t height, int localScreenWidth) {
  constexpr intptr_t kLargest = 16384;
  if (width <= 0 || height <= 0 || width > kLargest || height > kLargest) return std::nullopt;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (w != localScreenWidth / 16 * 16 || w <= 6 || h <= 6) return ScreenSize{w, h};
  return ScreenSize{w - 6, h - 6};
}
