// The local settings' rules without a window: the meeting parameters'
// record byte for byte and what its sender keeps of it, the video
// settings' lists, the typed numbers, the device picked at opening and the
// confirmation against a real Client.ini.
#include <gtest/gtest.h>

#include <cstring>

#include "client/localsettings/MeetingParameterRules.h"
#include "client/localsettings/VideoSettingRules.h"
#include "client/settings/CClientSettings.h"
#include "common/util/CIniFile.h"
#include "support/TestSupport.h"

namespace mp = meetingparameters;
namespace vs = videosettings;

namespace {

int32_t At(const MeetingParametersMessage& m, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&m) + offset, 4);
  return v;
}

TEST(LocalSettingsRules, MeetingParametersRecordCarriesTheDigits) {
  struct Case {
    const char* name;
    mp::Choice choice;
    bool silence, annotation;
    int mode, recording, sound, message;
  } cases[] = {
      // Free mode, recording, sound, silence detection on, annotation off,
      // pop-up allowed, no confirmation box, polling allowed.
      {"the Part's example", {0, 1, 1, 1, 0, 1}, true, false, 0, 1, 11, 101},
      {"all first buttons", {0, 0, 0, 0, 0, 0}, false, false, 0, 0, 0, 0},
      {"all second buttons, both room flags", {1, 1, 1, 1, 1, 1}, true, true, 1, 1, 111, 111},
      {"only annotation carried", {1, 0, 0, 0, 1, 0}, false, true, 1, 0, 100, 10},
  };
  for (const Case& c : cases) {
    mp::RoomState room;
    room.silenceDetection = c.silence;
    room.interactiveAnnotation = c.annotation;
    const MeetingParametersMessage m = mp::MakeRecord(c.choice, 7, room);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&m);
    EXPECT_EQ(sizeof m, 96u) << c.name;
    EXPECT_EQ(bytes[0], 0xFF) << c.name;
    EXPECT_EQ(bytes[1], 87) << c.name;
    // Nothing else of the header is set.
    for (size_t i = 2; i < 76; ++i) EXPECT_EQ(bytes[i], 0) << c.name << " byte " << i;
    EXPECT_EQ(At(m, 76), 7) << c.name;
    EXPECT_EQ(At(m, 80), c.mode) << c.name;
    EXPECT_EQ(At(m, 84), c.recording) << c.name;
    EXPECT_EQ(At(m, 88), c.sound) << c.name;
    EXPECT_EQ(At(m, 92), c.message) << c.name;
  }
}

TEST(LocalSettingsRules, SenderKeepsTheDigitsOfItsRecord) {
  mp::RoomState room;
  room.silenceDetection = true;  // a tens digit in the sound value is not the sound choice
  const MeetingParametersMessage m = mp::MakeRecord({1, 0, 0, 1, 0, 1}, 1, room);
  const mp::Applied a = mp::AppliedFrom(m.parameters);
  EXPECT_EQ(a.conferenceMode, 1);
  EXPECT_FALSE(a.recordingAllowed);
  EXPECT_FALSE(a.messageSound);
  EXPECT_EQ(a.messagePopUp, 1);
  EXPECT_EQ(a.confirmationBox, 0);
  EXPECT_EQ(a.videoPolling, 1);
}

TEST(LocalSettingsRules, DialogOpensOnTheRoomsState) {
  mp::RoomState s;
  s.conferenceMode = 2;  // any mode but 1 shows free mode
  s.recordingAllowed = true;
  s.videoPolling = true;
  EXPECT_EQ(mp::ChoiceFrom(s), (mp::Choice{0, 1, 0, 0, 0, 1}));
  s.conferenceMode = 1;
  EXPECT_EQ(mp::ChoiceFrom(s).controlMode, 1);
}

TEST(VideoSettingRules, ResolutionsWithAndWithoutFourK) {
  EXPECT_EQ(vs::ResolutionCount(false), 6);
  EXPECT_EQ(vs::ResolutionCount(true), 8);
  struct Case {
    int width;
    bool is4K;
    int position;
  } cases[] = {{352, false, 0},  {640, false, 1},  {704, false, 2},   {720, false, 3},
               {1280, false, 4}, {1920, false, 5}, {2560, false, -1}, {2560, true, 6},
               {3840, true, 7},  {800, true, -1},  {0, false, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(vs::ResolutionPosition(c.width, c.is4K), c.position) << c.width << " 4K " << c.is4K;
}

TEST(VideoSettingRules, ListsAndPrefixes) {
  const auto rates = vs::BitRateItems();
  ASSERT_EQ(rates.size(), 34u);
  EXPECT_EQ(rates.front(), "无限制");
  EXPECT_EQ(rates[1], "40");
  EXPECT_EQ(rates[6], "90");
  EXPECT_EQ(rates[7], "100");
  EXPECT_EQ(rates.back(), "1400");
  const auto fps = vs::FrameRateItems();
  ASSERT_EQ(fps.size(), 30u);
  EXPECT_EQ(fps.front(), "1");
  EXPECT_EQ(fps.back(), "30");
  EXPECT_EQ(vs::FirstStartingWith(rates, "512"), -1);
  EXPECT_EQ(vs::FirstStartingWith(rates, "100"), 7);
  EXPECT_EQ(vs::FirstStartingWith(rates, "5"), 2);  // "50"
  EXPECT_EQ(vs::FirstStartingWith(fps, "20"), 19);
  EXPECT_EQ(vs::FirstStartingWith(fps, "0"), -1);
}

TEST(VideoSettingRules, TypedNumbers) {
  struct Case {
    const char* text;
    int leading;
    std::optional<int> fps, bps;
  } cases[] = {
      {"0", 0, std::nullopt, 0},
      {"abc", 0, std::nullopt, 0},
      {"", 0, std::nullopt, 0},
      {"25", 25, 25, std::nullopt},
      {"25fps", 25, 25, std::nullopt},
      {" 12", 12, 12, std::nullopt},
      {"30", 30, 30, std::nullopt},
      {"31", 31, std::nullopt, std::nullopt},
      {"-5", -5, std::nullopt, std::nullopt},
      {"40", 40, std::nullopt, 40},
      {"39", 39, std::nullopt, std::nullopt},
      {"512", 512, std::nullopt, 512},
      {"1400", 1400, std::nullopt, 1400},
      {"1450", 1450, std::nullopt, std::nullopt},
      {"99999999999999", 2147483647, std::nullopt, std::nullopt},
      {"无限制", 0, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vs::LeadingNumber(c.text), c.leading) << c.text;
    EXPECT_EQ(vs::FrameRateOf(c.text), c.fps) << c.text;
    EXPECT_EQ(vs::BitRateOf(c.text), c.bps) << c.text;
  }
}

TEST(VideoSettingRules, DevicePickedAtOpening) {
  struct Case {
    int d, listed, counted;
    int selected;
    bool renumbered;
  } cases[] = {
      {1, 2, 2, 0, false},  {2, 2, 2, 1, false}, {3, 2, 2, 0, true},  // a device gone: the first, numbered 1
      {1, 0, 0, -1, false},                                           // no camera at all
      {2, 1, 0, -1, false},                                           // listed but not counted
      {0, 2, 2, -1, false},
  };
  for (const Case& c : cases) {
    const vs::DevicePick p = vs::PickDevice(c.d, c.listed, c.counted);
    EXPECT_EQ(p.selected, c.selected) << c.d << "/" << c.listed << "/" << c.counted;
    EXPECT_EQ(p.renumbered, c.renumbered) << c.d << "/" << c.listed << "/" << c.counted;
  }
}

class VideoConfirm : public ::testing::Test {
 public:
  void SetUp() override {
    frame = {};
    controls = {};
    ini = (dir / "Client.ini").string();
    for (auto [k, v] : {std::pair{"imageWidth", "640"},
                        {"imageHeigth", "480"},
                        {"fps", "20"},
                        {"bps", "200"},
                        {"IslimitVideoBandwidth", "1"},
                        {"isMirrorVideo", "0"},
                        {"IsDeinterlace", "0"},
                        {"minQuality", "5"},
                        {"isMjpegEncode", "0"},
                        {"videodeviceID", "1"}})
      CIniFile(ini).WriteString("Client", k, v, true);
    settings = std::make_unique<CClientSettings>(
        ini, std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false));
    settings->LoadFromIni();
    frame.width = 640;
    frame.height = 480;
    frame.fps = 20;
    frame.bitRate = 200'000;
    frame.limitBandwidth = 1;
    frame.minQuality = frame.maxQuality = 5;
    opening = {1, "20", "200", 1};
    controls.fpsText = "20";
    controls.resolution = 1;
    controls.device = 0;
    controls.deviceText = "cam";
    controls.bpsText = "200";
    controls.limitBandwidth = true;
    controls.quality = 5;
  }
  std::string Key(const char* k) { return CIniFile(ini).ReadString("Client", k); }

  testsupport::TempDir dir;
  std::string ini;
  std::unique_ptr<CClientSettings> settings;
  vs::FrameVideo frame;
  vs::Opening opening;
  vs::Controls controls;
};

TEST_F(VideoConfirm, UntouchedWritesTheResolutionAndCodecOnly) {
  CIniFile(ini).WriteString("Client", "videoCodec", "MPEG4", true);
  frame.codec = "MPEG4";
  EXPECT_FALSE(vs::Confirm(controls, opening, frame, *settings));
  EXPECT_EQ(Key("imageWidth"), "640");
  EXPECT_EQ(Key("imageHeigth"), "480");
  EXPECT_EQ(Key("videoCodec"), "H264");
  EXPECT_EQ(frame.codec, "H264");
  EXPECT_EQ(frame.deviceName, "cam");
  EXPECT_EQ(Key("fps"), "20");
  EXPECT_EQ(Key("bps"), "200");
}

TEST_F(VideoConfirm, EachChangeThatMattersToTheCapture) {
  struct Case {
    const char* name;
    std::function<void(vs::Controls&)> change;
    std::function<void(VideoConfirm&)> check;
  } cases[] = {
      {"mirror", [](vs::Controls& c) { c.mirror = true; },
       [](VideoConfirm& t) {
         EXPECT_EQ(t.Key("isMirrorVideo"), "1");
         EXPECT_EQ(t.frame.mirror, 1);
       }},
      {"frame rate", [](vs::Controls& c) { c.fpsText = "25"; },
       [](VideoConfirm& t) {
         EXPECT_EQ(t.Key("fps"), "25");
         EXPECT_EQ(t.frame.fps, 25);
       }},
      {"resolution", [](vs::Controls& c) { c.resolution = 0; },
       [](VideoConfirm& t) {
         EXPECT_EQ(t.Key("imageWidth"), "352");
         EXPECT_EQ(t.Key("imageHeigth"), "288");
         EXPECT_EQ(t.frame.height, 288);
       }},
      {"device", [](vs::Controls& c) { c.device = 1; },
       [](VideoConfirm& t) {
         EXPECT_EQ(t.Key("videodeviceID"), "2");
         EXPECT_EQ(t.frame.deviceNumber, 2);
       }},
      {"bit rate", [](vs::Controls& c) { c.bpsText = "512"; },
       [](VideoConfirm& t) {
         EXPECT_EQ(t.Key("bps"), "512");
         EXPECT_EQ(t.frame.bitRate, 512'000);
       }},
      {"no limit", [](vs::Controls& c) { c.bpsText = "无限制"; },
       [](VideoConfirm& t) {
         EXPECT_EQ(t.Key("bps"), "0");
         EXPECT_EQ(t.frame.bitRate, 0);
       }},
      {"priority", [](vs::Controls& c) { c.priority = 1; },
       [](VideoConfirm& t) { EXPECT_EQ(t.Key("isVBR"), "1"); }},
      {"transport", [](vs::Controls& c) { c.transport = 1; },
       [](VideoConfirm& t) {
         EXPECT_EQ(t.Key("videoReliability"), "RELIABLE_SEQUENCED");
         EXPECT_EQ(t.frame.transport, 4);
       }},
      {"limit off", [](vs::Controls& c) { c.limitBandwidth = false; },
       [](VideoConfirm& t) { EXPECT_EQ(t.Key("IslimitVideoBandwidth"), "0"); }},
      {"enhancement", [](vs::Controls& c) { c.deinterlace = true; },
       [](VideoConfirm& t) { EXPECT_EQ(t.Key("IsDeinterlace"), "1"); }},
      {"quality", [](vs::Controls& c) { c.quality = 9; },
       [](VideoConfirm& t) {
         EXPECT_EQ(t.Key("minQuality"), "9");
         EXPECT_EQ(t.Key("maxQuality"), "9");
         EXPECT_EQ(t.frame.maxQuality, 9);
       }},
      {"MJPG", [](vs::Controls& c) { c.mjpeg = true; },
       [](VideoConfirm& t) {
         EXPECT_EQ(t.Key("isMjpegEncode"), "1");
         EXPECT_EQ(t.frame.mjpeg, 1);
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    vs::Controls changed = controls;
    c.change(changed);
    EXPECT_TRUE(vs::Confirm(changed, opening, frame, *settings)) << c.name;
    c.check(*this);
  }
}

TEST_F(VideoConfirm, TypedRatesOutOfRangeKeepTheCurrentOnes) {
  for (const char* fps : {"0", "abc", "31", "-3"}) {
    SetUp();
    controls.fpsText = fps;
    EXPECT_FALSE(vs::Confirm(controls, opening, frame, *settings)) << fps;
    EXPECT_EQ(Key("fps"), "20") << fps;
    EXPECT_EQ(frame.fps, 20) << fps;
  }
  for (const char* bps : {"39", "2000", "-40"}) {
    SetUp();
    controls.bpsText = bps;
    EXPECT_FALSE(vs::Confirm(controls, opening, frame, *settings)) << bps;
    EXPECT_EQ(Key("bps"), "200") << bps;
    EXPECT_EQ(frame.bitRate, 200'000) << bps;
  }
  // A typed text without a number is no limit, as "0" is.
  SetUp();
  controls.bpsText = "abc";
  EXPECT_TRUE(vs::Confirm(controls, opening, frame, *settings));
  EXPECT_EQ(Key("bps"), "0");
}

TEST_F(VideoConfirm, NoDeviceAndNoResolution) {
  controls.device = -1;
  controls.deviceText = "";
  controls.resolution = -1;
  opening.resolution = -1;
  CIniFile(ini).WriteString("Client", "videoCodec", "MPEG4", true);
  EXPECT_TRUE(vs::Confirm(controls, opening, frame, *settings));  // the device number went from 1 to 0
  EXPECT_EQ(Key("videodeviceID"), "0");
  EXPECT_EQ(Key("imageWidth"), "640");
  EXPECT_EQ(Key("videoCodec"), "MPEG4");
  EXPECT_EQ(frame.deviceName, "");
}

}  // namespace
