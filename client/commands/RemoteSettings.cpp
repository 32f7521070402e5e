#include "client/commands/RemoteSettings.h"

#include <algorithm>
#include <cstdlib>

#include "client/settings/CClientSettings.h"
#include "common/records/ProtocolRecords.h"
#include "common/xmldocs/XmlRecordReader.h"

namespace remotesettings {

int ResolutionIndexOfWidth(int width) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(std::size(kResolutions)); ++i)
    if (std::abs(kResolutions[i].width - width) < std::abs(kResolutions[best].width - width)) best = i;
  return best;
}

namespace {
std::vector<std::string> numbers(int from, int to, int step = 1) {
  std::vector<std::string> out;
  for (int v = from; v <= to; v += step) out.push_back(std::to_string(v));
  return out;
}
bool inRange(int v, int low, int high) { return v >= low && v <= high; }
bool indexIn(int v, size_t count) { return v >= 0 && static_cast<size_t>(v) < count; }
}  // namespace

std::vector<std::string> BufferChoices() { return numbers(kMinBuffer, kMaxBuffer); }
std::vector<std::string> AudioQualityChoices() { return numbers(kMinAudioQuality, kMaxAudioQuality); }
std::vector<std::string> FpsChoices() { return numbers(kMinFps, kMaxFps); }
std::vector<std::string> BpsChoices() {
  std::vector<std::string> out = numbers(40, 90, 10);
  for (std::string& s : numbers(100, kMaxBps, 50)) out.push_back(std::move(s));
  return out;
}
std::vector<std::string> ResolutionChoices() {
  std::vector<std::string> out;
  for (const Resolution& r : kResolutions)
    out.push_back(std::to_string(r.width) + "*" + std::to_string(r.height));
  return out;
}

int FirstChoiceStartingWith(const std::vector<std::string>& choices, int value) {
  const std::string text = std::to_string(value);
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i].starts_with(text)) return static_cast<int>(i);
  return -1;
}

RemoteAudioSettings LocalAudioSettings(const CClientSettings& s, std::vector<std::string> inputs,
                                       std::vector<std::string> outputs) {
  RemoteAudioSettings v;
  v.inputId = s.GetAudioInputDeviceId();
  v.outputId = s.GetAudioOutputDeviceId();
  v.bufferSize = s.GetAudioBufferSize();
  v.isNS = s.GetIsNS();
  v.codecId = s.GetAudioCodec() == "G726" ? 0 : 1;
  v.quality = s.GetAudioQuality();
  v.inputs = std::move(inputs);
  v.outputs = std::move(outputs);
  return v;
}

RemoteVideoSettings LocalVideoSettings(const CClientSettings& s, int captureWidth,
                                       std::vector<std::string> devices) {
  RemoteVideoSettings v;
  v.selItem = ResolutionIndexOfWidth(captureWidth);
  v.fps = s.GetVideoFps();
  v.bps = s.GetVideoBps();
  v.videoId = s.GetVideoDeviceId();
  v.vbr = s.GetIsVBR();
  v.limit = s.GetIsLimitVideoBandwidth();
  v.deinterlace = s.GetIsDeinterlace();
  v.quality = s.GetMaxQuality();
  v.devices = std::move(devices);
  return v;
}

namespace {
// Stores `value` through `store` when `ok`, else names it as rejected.
template <class Store>
void take(ApplyOutcome& out, const char* name, bool ok, Store store) {
  if (ok) {
    store();
    ++out.stored;
  } else
    out.rejected.emplace_back(name);
}
bool flag(int v) { return v == 0 || v == 1; }
}  // namespace

int NumberNow(const std::vector<std::string>& shown, const std::vector<std::string>& now, int chosen) {
  if (shown.empty()) return chosen;
  if (!indexIn(chosen, shown.size())) return -1;
  const std::string& name = shown[static_cast<size_t>(chosen)];
  if (indexIn(chosen, now.size()) && now[static_cast<size_t>(chosen)] == name) return chosen;
  const auto it = std::find(now.begin(), now.end(), name);
  return it == now.end() ? -1 : static_cast<int>(it - now.begin());
}

ApplyOutcome ApplyAudio(CClientSettings& s, const RemoteAudioSettings& v, size_t inputCount,
                        size_t outputCount) {
  ApplyOutcome out;
  take(out, "audioInputDeviceID", indexIn(v.inputId, inputCount),
       [&] { s.SetAudioInputDeviceId(v.inputId); });
  take(out, "audioOutputDeviceID", indexIn(v.outputId, outputCount),
       [&] { s.SetAudioOutputDeviceId(v.outputId); });
  take(out, "audioBufferSize", inRange(v.bufferSize, kMinBuffer, kMaxBuffer),
       [&] { s.SetAudioBufferSize(v.bufferSize); });
  take(out, "isVAD", flag(v.isNS), [&] { s.SetIsNS(v.isNS); });
  // "G726" (0) leaves the codec as it is, as the local dialog does.
  take(out, "audioAVCodecID", flag(v.codecId), [&] {
    if (v.codecId == 0) return;
    s.SetAudioCodec("SPEEX");
    out.codecChanged = true;
  });
  take(out, "audioQuality", inRange(v.quality, kMinAudioQuality, kMaxAudioQuality),
       [&] { s.SetAudioQuality(v.quality); });
  return out;
}

ApplyOutcome ApplyVideo(CClientSettings& s, const RemoteVideoSettings& v, size_t deviceCount) {
  ApplyOutcome out;
  take(out, "selItem", indexIn(v.selItem, std::size(kResolutions)), [&] {
    const Resolution& r = kResolutions[v.selItem];
    s.SetImageWidth(r.width);
    s.SetImageHeight(r.height);
    s.SetVideoCodec(r.codec);
  });
  take(out, "fps", inRange(v.fps, kMinFps, kMaxFps), [&] { s.SetVideoFps(v.fps); });
  take(out, "selVideoID", indexIn(v.videoId, deviceCount), [&] { s.SetVideoDeviceId(v.videoId + 1); });
  take(out, "bps", inRange(v.bps, kMinBps, kMaxBps), [&] { s.SetVideoBps(v.bps); });
  take(out, "sel_vbr", flag(v.vbr), [&] { s.SetIsVBR(v.vbr); });
  take(out, "islimit", flag(v.limit), [&] { s.SetIsLimitVideoBandwidth(v.limit); });
  take(out, "isDeinterlace", flag(v.deinterlace), [&] { s.SetIsDeinterlace(v.deinterlace); });
  take(out, "cur_quality", inRange(v.quality, kMinVideoQuality, kMaxVideoQuality), [&] {
    s.SetMinQuality(v.quality);
    s.SetMaxQuality(v.quality);
  });
  return out;
}

std::vector<uint8_t> MakeRecord(ControlType type, std::string_view nameA, std::string_view nameB,
                                std::string_view wireText) {
  ControlPacket head(type);
  SetNameUtf8(head.nameA, nameA);
  SetNameUtf8(head.nameB, nameB);
  return WithText(head, wireText);
}

}  // namespace remotesettings

namespace {
std::string num(int v) { return std::to_string(v); }
}  // namespace

CRemoteAudioSettingXml::CRemoteAudioSettingXml() { createRoot("RemoteAudioSetting"); }

void CRemoteAudioSettingXml::WriteNode(const RemoteAudioSettings& v) {
  addElement("RemoteAudioSettingNode", {{"audioInputDeviceID", num(v.inputId)},
                                        {"audioOutputDeviceID", num(v.outputId)},
                                        {"audioBufferSize", num(v.bufferSize)},
                                        {"isVAD", num(v.isNS)},
                                        {"audioAVCodecID", num(v.codecId)},
                                        {"audioQuality", num(v.quality)}});
  for (const std::string& name : v.inputs) addLeaf("audioInputNode", {{"audioInputDevice", name}});
  for (const std::string& name : v.outputs) addLeaf("audioOutputNode", {{"audioOutputDevice", name}});
}

CRemoteVideoSettingXml::CRemoteVideoSettingXml() { createRoot("RemoteVideoSetting"); }

void CRemoteVideoSettingXml::WriteNode(const RemoteVideoSettings& v) {
  addElement("RemoteVideoSettingNode", {{"selItem", num(v.selItem)},
                                        {"fps", num(v.fps)},
                                        {"bps", num(v.bps)},
                                        {"selVideoID", num(v.videoId)},
                                        {"sel_vbr", num(v.vbr)},
                                        {"islimit", num(v.limit)},
                                        {"isDeinterlace", num(v.deinterlace)},
                                        {"cur_quality", num(v.quality)}});
  for (const std::string& name : v.devices) addLeaf("videoNode", {{"videoDevice", name}});
}

namespace {
// The device names of the current node's children called `element`.
void childNames(xml::XmlDocument& doc, std::string_view element, const char* attribute,
                std::vector<std::string>& out) {
  doc.resetChildPos();
  while (doc.findChildElem(element)) out.push_back(doc.childAttrib(attribute));
}
int attribNumber(const xml::XmlDocument& doc, const char* name) { return LeadingInteger(doc.attrib(name)); }
}  // namespace

bool ParseRemoteAudioSetting(std::string_view wireText, RemoteAudioSettings& out) {
  XmlRecordReader reader(wireText);
  bool found = false;
  while (reader.next("RemoteAudioSettingNode")) {
    xml::XmlDocument& doc = reader.doc();
    out.inputId = attribNumber(doc, "audioInputDeviceID");
    out.outputId = attribNumber(doc, "audioOutputDeviceID");
    out.bufferSize = attribNumber(doc, "audioBufferSize");
    out.isNS = attribNumber(doc, "isVAD");
    out.codecId = attribNumber(doc, "audioAVCodecID");
    out.quality = attribNumber(doc, "audioQuality");
    childNames(doc, "audioInputNode", "audioInputDevice", out.inputs);
    childNames(doc, "audioOutputNode", "audioOutputDevice", out.outputs);
    found = true;
  }
  return found;
}

bool ParseRemoteVideoSetting(std::string_view wireText, RemoteVideoSettings& out) {
  XmlRecordReader reader(wireText);
  bool found = false;
  while (reader.next("RemoteVideoSettingNode")) {
    xml::XmlDocument& doc = reader.doc();
    out.selItem = attribNumber(doc, "selItem");
    out.fps = attribNumber(doc, "fps");
    out.bps = attribNumber(doc, "bps");
    out.videoId = attribNumber(doc, "selVideoID");
    out.vbr = attribNumber(doc, "sel_vbr");
    out.limit = attribNumber(doc, "islimit");
    out.deinterlace = attribNumber(doc, "isDeinterlace");
    out.quality = attribNumber(doc, "cur_quality");
    childNames(doc, "videoNode", "videoDevice", out.devices);
    found = true;
  }
  return found;
}
