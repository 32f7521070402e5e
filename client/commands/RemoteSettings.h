// The remote audio and video settings: the chairman asks a member for its
// settings (77, 80), the member answers with a document of its values and
// device names (78, 81), and the chairman's choice comes back to be applied
// (79, 82). This file holds the two documents, their readers, what a member
// collects for its answer and what it applies, without any window.
//
// Received values are checked before anything is stored: a value outside
// its range (or a device index outside the member's own lists) keeps the
// current setting, so a document that lacks an attribute (which reads as 0)
// never stores a buffer of 0 or a camera that does not exist.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/xmldocs/CXmlMessageDoc.h"

class CClientSettings;
enum class ControlType : uint8_t;

struct RemoteAudioSettings {
  int inputId = 0;   // index in the input device list
  int outputId = 0;  // index in the output device list
  int bufferSize = 0;
  int isNS = 0;     // noise suppression (the document's "isVAD")
  int codecId = 0;  // 0 "G726", 1 "Speex"
  int quality = 0;  // 0..10
  std::vector<std::string> inputs, outputs;
  bool operator==(const RemoteAudioSettings&) const = default;
};

struct RemoteVideoSettings {
  int selItem = 0;  // resolution index, kResolutions
  int fps = 0;
  int bps = 0;      // kb/s
  int videoId = 0;  // counting from 1 in a reply, from 0 in an apply
  int vbr = 0;      // 0 "质量优先", 1 "帧数优先"
  int limit = 0;    // bandwidth limit
  int deinterlace = 0;
  int quality = 0;  // 1 (high) .. 15 (low)
  std::vector<std::string> devices;
  bool operator==(const RemoteVideoSettings&) const = default;
};

namespace remotesettings {

struct Resolution {
  int width, height;
  const char* codec;  // the videoCodec text an apply stores
};
inline constexpr Resolution kResolutions[] = {{352, 288, "H264"}, {640, 480, "H264"},  {704, 576, "H264"},
                                              {720, 576, "H264"}, {1280, 720, "H264"}, {1920, 1080, "MPEG4"}};
// The index of the table's width nearest to `width` (the lower one on a tie).
int ResolutionIndexOfWidth(int width);

// The ranges a received value must lie in.
inline constexpr int kMinBuffer = 6, kMaxBuffer = 19;
inline constexpr int kMinAudioQuality = 0, kMaxAudioQuality = 10;
inline constexpr int kMinFps = 1, kMaxFps = 30;
inline constexpr int kMinBps = 40, kMaxBps = 850;
inline constexpr int kMinVideoQuality = 1, kMaxVideoQuality = 15;

// The choices of the chairman's dialogs, in their order.
std::vector<std::string> BufferChoices();        // "6" .. "19"
std::vector<std::string> AudioQualityChoices();  // "0" .. "10"
std::vector<std::string> FpsChoices();           // "1" .. "30"
std::vector<std::string> BpsChoices();           // "40" .. "90" by 10, "100" .. "850" by 50
std::vector<std::string> ResolutionChoices();    // "352*288" ...
// The first choice that begins with `value` in decimal; -1 when none does.
int FirstChoiceStartingWith(const std::vector<std::string>& choices, int value);

// What a member's own state gives its answer.
RemoteAudioSettings LocalAudioSettings(const CClientSettings& settings, std::vector<std::string> inputs,
                                       std::vector<std::string> outputs);
RemoteVideoSettings LocalVideoSettings(const CClientSettings& settings, int captureWidth,
                                       std::vector<std::string> devices);

// What an apply changed; `rejected` names the attributes that were out of
// range and kept the current value.
struct ApplyOutcome {
  std::vector<std::string> rejected;
  size_t stored = 0;          // values that passed their checks
  bool codecChanged = false;  // audio: "SPEEX" stored
};
// The number, in the member's list `now`, of the device that was number
// `chosen` in the list `shown` the member answered with (the chairman chose
// from it; devices may have come and gone since). `chosen` as it is when no
// list was shown; -1 (refused) when it names no device of `shown` or that
// device is gone.
int NumberNow(const std::vector<std::string>& shown, const std::vector<std::string>& now, int chosen);
// `inputCount`, `outputCount`, `deviceCount`: the member's own device lists.
ApplyOutcome ApplyAudio(CClientSettings& settings, const RemoteAudioSettings& values, size_t inputCount,
                        size_t outputCount);
ApplyOutcome ApplyVideo(CClientSettings& settings, const RemoteVideoSettings& values, size_t deviceCount);

// A reply or an apply record: the 76-byte head with `nameA` at 8 and
// `nameB` at 44 (either may be empty), then the document text and its
// zero. The record is as long as its document needs.
std::vector<uint8_t> MakeRecord(ControlType type, std::string_view nameA, std::string_view nameB,
                                std::string_view wireText);

}  // namespace remotesettings

class CRemoteAudioSettingXml : public CXmlMessageDoc {
 public:
  CRemoteAudioSettingXml();
  // One RemoteAudioSettingNode with the values and the device names; the
  // node stays current until OutOfElem.
  void WriteNode(const RemoteAudioSettings& values);
  void OutOfElem() { LeaveElement(); }
};

class CRemoteVideoSettingXml : public CXmlMessageDoc {
 public:
  CRemoteVideoSettingXml();
  void WriteNode(const RemoteVideoSettings& values);
  void OutOfElem() { LeaveElement(); }
};

// Readers of a received document (code page 936). A later node overwrites
// the values of an earlier one and adds its device names; false when the
// document holds no node (nothing is then set).
bool ParseRemoteAudioSetting(std::string_view wireText, RemoteAudioSettings& out);
bool ParseRemoteVideoSetting(std::string_view wireText, RemoteVideoSettings& out);
