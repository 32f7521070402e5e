#include "client/localsettings/VideoSettingRules.h"

#include <cctype>
#include <cstdint>

#include "client/settings/CClientSettings.h"

namespace videosettings {

int ResolutionCount(bool is4K) { return is4K ? 8 : 6; }

int ResolutionPosition(int width, bool is4K) {
  for (int i = 0; i < ResolutionCount(is4K); ++i)
    if (kResolutions[static_cast<size_t>(i)].width == width) return i;
  return -1;
}

std::vector<std::string> FrameRateItems() {
  std::vector<std::string> items;
  for (int i = 1; i <= 30; ++i) items.push_back(std::to_string(i));
  return items;
}

std::vector<std::string> BitRateItems() {
  std::vector<std::string> items{kNoLimit};
  for (int v = 40; v <= 90; v += 10) items.push_back(std::to_string(v));
  for (int v = 100; v <= 1400; v += 50) items.push_back(std::to_string(v));
  return items;
}

int FirstStartingWith(const std::vector<std::string>& items, std::string_view prefix) {
  for (size_t i = 0; i < items.size(); ++i)
    if (std::string_view(items[i]).substr(0, prefix.size()) == prefix) return static_cast<int>(i);
  return -1;
}

int LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > INT32_MAX) v = INT32_MAX;  // a long row of digits stays out of range, never wraps
  }
  return static_cast<int>(negative ? -v : v);
}

std::optional<int> FrameRateOf(std::string_view text) {
  const int v = LeadingNumber(text);
  if (v < 1 || v > 30) return std::nullopt;
  return v;
}

std::optional<int> BitRateOf(std::string_view text) {
  if (text == kNoLimit) return 0;
  const int v = LeadingNumber(text);
  if (v != 0 && (v < 40 || v > 1400)) return std::nullopt;
  return v;
}

DevicePick PickDevice(int d, int listed, int counted) {
  DevicePick pick;
  if (d > listed) {
    if (counted > 0 && counted < d) {
      pick.selected = listed > 0 ? 0 : -1;
      pick.renumbered = true;
    }
    return pick;
  }
  if (d >= 1) pick.selected = d - 1;
  return pick;
}

bool Confirm(const Controls& c, const Opening& o, FrameVideo& f, CClientSettings& s) {
  bool changed = false;
  // Frame rate, chosen or typed; a rate outside 1 to 30 keeps the current one.
  if (c.fpsText != o.fps)
    if (const auto fps = FrameRateOf(c.fpsText)) {
      s.SetVideoFps(*fps);
      f.fps = *fps;
      changed = true;
    }
  // Resolution: written (with the codec) on every confirmation that has one.
  if (c.resolution >= 0 && c.resolution < ResolutionCount(f.is4K)) {
    const Resolution& r = kResolutions[static_cast<size_t>(c.resolution)];
    s.SetImageWidth(r.width);
    s.SetImageHeight(r.height);
    f.width = r.width;
    f.height = r.height;
    s.SetVideoCodec("H264");
    f.codec = "H264";
  }
  // Device: its position in the enumeration's order, 1-based (0: none).
  const int device = c.device >= 0 ? c.device + 1 : 0;
  s.SetVideoDeviceId(device);
  f.deviceNumber = device;
  if (c.resolution != o.resolution || device != o.deviceNumber) changed = true;
  // Bit rate, chosen or typed; out of range keeps the current one.
  if (c.bpsText != o.bps)
    if (const auto bps = BitRateOf(c.bpsText)) {
      s.SetVideoBps(*bps);
      f.bitRate = *bps * 1000;
      changed = true;
    }
  if (c.priority != f.priority) {
    s.SetIsVBR(c.priority);
    f.priority = c.priority;
    changed = true;
  }
  if (c.transport >= 0 && c.transport < static_cast<int>(kTransports.size())) {
    const Transport& t = kTransports[static_cast<size_t>(c.transport)];
    if (t.value != f.transport) {
      s.SetVideoReliability(t.setting);
      f.transport = t.value;
      changed = true;
    }
  }
  // The three boxes: changed when the box differs from what was stored.
  auto box = [&changed](bool ticked, int stored, auto write, int& state) {
    if ((ticked && stored == 0) || (!ticked && stored == 1)) changed = true;
    write(ticked ? 1 : 0);
    state = ticked ? 1 : 0;
  };
  box(
      c.limitBandwidth, s.GetIsLimitVideoBandwidth(), [&s](int v) { s.SetIsLimitVideoBandwidth(v); },
      f.limitBandwidth);
  box(
      c.mirror, s.GetIsMirrorVideo(), [&s](int v) { s.SetIsMirrorVideo(v); }, f.mirror);
  box(
      c.deinterlace, s.GetIsDeinterlace(), [&s](int v) { s.SetIsDeinterlace(v); }, f.deinterlace);
  if (c.quality != s.GetMinQuality()) {
    s.SetMinQuality(c.quality);
    s.SetMaxQuality(c.quality);
    f.minQuality = f.maxQuality = c.quality;
    changed = true;
  }
  const int mjpeg = c.mjpeg ? 1 : 0;
  if (mjpeg != s.GetIsMjpegEncode()) {
    f.mjpeg = mjpeg;
    s.SetIsMjpegEncode(mjpeg);
    changed = true;
  }
  f.deviceName = c.deviceText;
  return changed;
}

}  // namespace videosettings
