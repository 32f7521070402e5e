// The remote settings documents: written and read back, the member's answer
// from its Client.ini, applies as tables of good and bad values (a bad one
// keeps the current setting), records sized to a long document.
#include <gtest/gtest.h>

#include "client/commands/RemoteSettings.h"
#include "client/settings/CClientSettings.h"
#include "common/records/ProtocolRecords.h"
#include "support/TestSupport.h"

namespace {

namespace rs = remotesettings;

struct RemoteSettingsTest : ::testing::Test {
  testsupport::TempDir dir;
  std::unique_ptr<CClientSettings> settings = std::make_unique<CClientSettings>(
      (dir / "Client.ini").string(),
      std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false));
  void SetUp() override {
    settings->LoadFromIni();
    settings->SetAudioInputDeviceId(1);
    settings->SetAudioOutputDeviceId(0);
    settings->SetAudioBufferSize(8);
    settings->SetIsNS(1);
    settings->SetAudioCodec("G726");
    settings->SetAudioQuality(5);
    settings->SetImageWidth(640);
    settings->SetImageHeight(480);
    settings->SetVideoCodec("H264");
    settings->SetVideoFps(15);
    settings->SetVideoBps(300);
    settings->SetVideoDeviceId(1);
    settings->SetIsVBR(0);
    settings->SetIsLimitVideoBandwidth(1);
    settings->SetIsDeinterlace(0);
    settings->SetMinQuality(4);
    settings->SetMaxQuality(4);
  }
};

TEST_F(RemoteSettingsTest, DocumentsRoundTripWithDeviceNamesInOrder) {
  RemoteAudioSettings audio =
      rs::LocalAudioSettings(*settings, {"麦克风 A", "Monitor <B> & \"C\""}, {"扬声器"});
  EXPECT_EQ(audio.inputId, 1);
  EXPECT_EQ(audio.bufferSize, 8);
  EXPECT_EQ(audio.codecId, 0);  // "G726"
  CRemoteAudioSettingXml a;
  a.WriteNode(audio);
  a.OutOfElem();
  RemoteAudioSettings audioBack;
  ASSERT_TRUE(ParseRemoteAudioSetting(a.wireText(), audioBack));
  EXPECT_EQ(audioBack, audio);

  RemoteVideoSettings video = rs::LocalVideoSettings(*settings, 640, {"lavfi 测试", "second"});
  EXPECT_EQ(video.selItem, 1);
  EXPECT_EQ(video.videoId, 1);  // counting from 1 in a reply
  EXPECT_EQ(video.quality, 4);
  CRemoteVideoSettingXml v;
  v.WriteNode(video);
  v.OutOfElem();
  RemoteVideoSettings videoBack;
  ASSERT_TRUE(ParseRemoteVideoSetting(v.wireText(), videoBack));
  EXPECT_EQ(videoBack, video);
  // The attributes in their order, the devices as children of the node.
  EXPECT_NE(v.text().find("<RemoteVideoSettingNode selItem=\"1\" fps=\"15\" bps=\"300\" selVideoID=\"1\" "
                          "sel_vbr=\"0\" islimit=\"1\" isDeinterlace=\"0\" cur_quality=\"4\""),
            std::string::npos)
      << v.text();
}

TEST_F(RemoteSettingsTest, ReadersOfOddDocuments) {
  struct Case {
    const char* document;
    bool found;
    int bufferSize;
    size_t inputs;
  };
  const Case cases[] = {
      {"", false, 0, 0},
      {"<RemoteAudioSetting/>", false, 0, 0},
      {"<RemoteAudioSetting><RemoteAudioSettingNode/></RemoteAudioSetting>", true, 0, 0},  // missing: 0
      {"<RemoteAudioSetting><RemoteAudioSettingNode audioBufferSize=\"abc\"/></RemoteAudioSetting>", true, 0,
       0},
      {"<RemoteAudioSetting><RemoteAudioSettingNode audioBufferSize=\" 12x\"><audioInputNode "
       "audioInputDevice=\"a\"/></RemoteAudioSettingNode></RemoteAudioSetting>",
       true, 12, 1},
      // A later node overwrites the values and adds its names.
      {"<RemoteAudioSetting><RemoteAudioSettingNode audioBufferSize=\"7\"><audioInputNode "
       "audioInputDevice=\"a\"/>"
       "</RemoteAudioSettingNode><RemoteAudioSettingNode audioBufferSize=\"9\"><audioInputNode "
       "audioInputDevice=\"b\"/></RemoteAudioSettingNode></RemoteAudioSetting>",
       true, 9, 2},
      {"<RemoteAudioSetting><RemoteAudioSettingNode", false, 0, 0},  // not XML
  };
  for (const Case& c : cases) {
    RemoteAudioSettings out;
    out.bufferSize = -1;
    EXPECT_EQ(ParseRemoteAudioSetting(c.document, out), c.found) << c.document;
    if (c.found) {
      EXPECT_EQ(out.bufferSize, c.bufferSize) << c.document;
    }
    EXPECT_EQ(out.inputs.size(), c.inputs) << c.document;
  }
}

TEST_F(RemoteSettingsTest, ResolutionOfAnyWidthIsTheNearestInTheTable) {
  const std::pair<int, int> cases[] = {{352, 0},  {640, 1},  {704, 2}, {720, 3}, {1280, 4},
                                       {1920, 5}, {0, 0},    {320, 0}, {800, 3}, {1000, 3},
                                       {1001, 4}, {3840, 5}, {-5, 0},  {712, 2}};
  for (auto [width, index] : cases) EXPECT_EQ(rs::ResolutionIndexOfWidth(width), index) << width;
}

// One apply case: the values sent, the names refused, then what the
// settings read (in the order of the table's reader) and their codec.
template <class Values>
struct ApplyCase {
  const char* name;
  Values values;
  std::vector<std::string> rejected;
  std::vector<int> read;
  std::string codec;
};

// Each case applied to freshly set-up settings.
template <class Values, class Apply, class Read>
void ExpectApplies(RemoteSettingsTest& test, const std::vector<ApplyCase<Values>>& cases, Apply apply,
                   Read read) {
  for (const ApplyCase<Values>& c : cases) {
    test.SetUp();
    EXPECT_EQ(apply(*test.settings, c.values).rejected, c.rejected) << c.name;
    const auto [numbers, codec] = read(*test.settings);
    EXPECT_EQ(numbers, c.read) << c.name;
    EXPECT_EQ(codec, c.codec) << c.name;
  }
}

TEST_F(RemoteSettingsTest, AudioApplyTakesGoodValuesAndKeepsBadOnes) {
  auto with = [](auto change) {
    RemoteAudioSettings v;
    v.outputId = 1;
    v.bufferSize = 12;
    v.codecId = 1;
    v.quality = 9;
    change(v);
    return v;
  };
  // Read: input, output, buffer, noise suppression, quality.
  ExpectApplies<RemoteAudioSettings>(
      *this,
      {
          {"all good", with([](auto&) {}), {}, {0, 1, 12, 0, 9}, "SPEEX"},
          {"G726 leaves the codec", with([](auto& v) { v.codecId = 0; }), {}, {0, 1, 12, 0, 9}, "G726"},
          {"a missing buffer (0) keeps 8",
           with([](auto& v) { v.bufferSize = 0; }),
           {"audioBufferSize"},
           {0, 1, 8, 0, 9},
           "SPEEX"},
          {"buffer bounds", with([](auto& v) { v.bufferSize = 6; }), {}, {0, 1, 6, 0, 9}, "SPEEX"},
          {"buffer 20",
           with([](auto& v) { v.bufferSize = 20; }),
           {"audioBufferSize"},
           {0, 1, 8, 0, 9},
           "SPEEX"},
          {"quality 11", with([](auto& v) { v.quality = 11; }), {"audioQuality"}, {0, 1, 12, 0, 5}, "SPEEX"},
          {"quality -1", with([](auto& v) { v.quality = -1; }), {"audioQuality"}, {0, 1, 12, 0, 5}, "SPEEX"},
          {"input past the list",
           with([](auto& v) { v.inputId = 2; }),
           {"audioInputDeviceID"},
           {1, 1, 12, 0, 9},
           "SPEEX"},
          {"output negative",
           with([](auto& v) { v.outputId = -1; }),
           {"audioOutputDeviceID"},
           {0, 0, 12, 0, 9},
           "SPEEX"},
          {"codec 2", with([](auto& v) { v.codecId = 2; }), {"audioAVCodecID"}, {0, 1, 12, 0, 9}, "G726"},
          {"noise suppression 7", with([](auto& v) { v.isNS = 7; }), {"isVAD"}, {0, 1, 12, 1, 9}, "SPEEX"},
      },
      [](CClientSettings& s, const RemoteAudioSettings& v) { return rs::ApplyAudio(s, v, 2, 2); },
      [](const CClientSettings& s) {
        return std::pair(std::vector<int>{s.GetAudioInputDeviceId(), s.GetAudioOutputDeviceId(),
                                          s.GetAudioBufferSize(), s.GetIsNS(), s.GetAudioQuality()},
                         s.GetAudioCodec());
      });
}

// The chairman chose a device by its number in the member's answer; the
// member's list may have changed since.
TEST(RemoteDeviceNumbers, TheChosenDeviceIsFoundWhereItIsNow) {
  const std::vector<std::string> shown{"mic", "usb", "hdmi", "usb"};
  struct Case {
    const char* what;
    std::vector<std::string> shown, now;
    int chosen, expected;
  } cases[] = {
      {"the list as answered", shown, shown, 2, 2},
      {"a device before it went", shown, {"usb", "hdmi", "usb"}, 2, 1},
      {"a device came before it", shown, {"new", "mic", "usb", "hdmi", "usb"}, 0, 1},
      {"of two of a name, the one at its number", shown, shown, 3, 3},
      {"of two of a name, the first when it moved", shown, {"mic", "hdmi", "usb"}, 3, 2},
      {"the chosen device went", shown, {"mic", "usb"}, 2, -1},
      {"a number past the answered list", shown, {"mic", "usb", "hdmi", "usb", "more"}, 4, -1},
      {"a negative number", shown, shown, -1, -1},
      {"no answer given: the number as it is", {}, {"mic"}, 3, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(rs::NumberNow(c.shown, c.now, c.chosen), c.expected) << c.what;
}

TEST_F(RemoteSettingsTest, VideoApplyTakesGoodValuesAndKeepsBadOnes) {
  auto with = [](auto change) {
    RemoteVideoSettings v;
    v.selItem = 4;
    v.fps = 25;
    v.bps = 500;
    v.vbr = 1;
    v.deinterlace = 1;
    v.quality = 10;
    change(v);
    return v;
  };
  // Read: width, fps, bps, device, quality (the lowest and highest as one).
  ExpectApplies<RemoteVideoSettings>(
      *this,
      {
          // selVideoID 0 (the first entry) stores videodeviceID 1.
          {"all good", with([](auto&) {}), {}, {1280, 25, 500, 1, 10}, "H264"},
          {"1920*1080 stores MPEG4",
           with([](auto& v) { v.selItem = 5; }),
           {},
           {1920, 25, 500, 1, 10},
           "MPEG4"},
          {"resolution 6", with([](auto& v) { v.selItem = 6; }), {"selItem"}, {640, 25, 500, 1, 10}, "H264"},
          {"fps 0", with([](auto& v) { v.fps = 0; }), {"fps"}, {1280, 15, 500, 1, 10}, "H264"},
          {"fps 31", with([](auto& v) { v.fps = 31; }), {"fps"}, {1280, 15, 500, 1, 10}, "H264"},
          {"bps 39", with([](auto& v) { v.bps = 39; }), {"bps"}, {1280, 25, 300, 1, 10}, "H264"},
          {"bps 850", with([](auto& v) { v.bps = 850; }), {}, {1280, 25, 850, 1, 10}, "H264"},
          {"second camera", with([](auto& v) { v.videoId = 1; }), {}, {1280, 25, 500, 2, 10}, "H264"},
          {"camera past the list",
           with([](auto& v) { v.videoId = 2; }),
           {"selVideoID"},
           {1280, 25, 500, 1, 10},
           "H264"},
          {"quality 0", with([](auto& v) { v.quality = 0; }), {"cur_quality"}, {1280, 25, 500, 1, 4}, "H264"},
          {"quality 16",
           with([](auto& v) { v.quality = 16; }),
           {"cur_quality"},
           {1280, 25, 500, 1, 4},
           "H264"},
          {"everything missing",
           RemoteVideoSettings{},
           {"fps", "bps", "cur_quality"},
           {352, 15, 300, 1, 4},
           "H264"},
      },
      [](CClientSettings& s, const RemoteVideoSettings& v) { return rs::ApplyVideo(s, v, 2); },
      [](const CClientSettings& s) {
        EXPECT_EQ(s.GetMaxQuality(), s.GetMinQuality());
        return std::pair(std::vector<int>{s.GetImageWidth(), s.GetVideoFps(), s.GetVideoBps(),
                                          s.GetVideoDeviceId(), s.GetMinQuality()},
                         s.GetVideoCodec());
      });
}

TEST_F(RemoteSettingsTest, RecordIsSizedToItsDocumentAndEndsWithItsZero) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i)
    names.push_back("一个很长的设备名称 Monitor of Null Output " + std::to_string(i));
  CRemoteAudioSettingXml doc;
  doc.WriteNode(rs::LocalAudioSettings(*settings, names, names));
  doc.OutOfElem();
  const std::string text = doc.wireText();
  ASSERT_GT(text.size(), 923u);
  const std::vector<uint8_t> record = rs::MakeRecord(ControlType::RemoteAudioSettingsReply, "主席", "", text);
  ASSERT_EQ(record.size(), 76 + text.size() + 1);
  EXPECT_EQ(record[0], 0xFF);
  EXPECT_EQ(record[1], 81);
  EXPECT_EQ(record.back(), 0);
  ControlPacket head;
  std::string back;
  ASSERT_TRUE(ParseControlText(record.data(), record.size(), head, back));
  EXPECT_EQ(GetNameUtf8(head.nameA), "主席");
  EXPECT_EQ(GetNameUtf8(head.nameB), "");
  RemoteAudioSettings parsed;
  ASSERT_TRUE(ParseRemoteAudioSetting(back, parsed));
  EXPECT_EQ(parsed.inputs, names);
  EXPECT_EQ(parsed.outputs, names);
}

TEST_F(RemoteSettingsTest, DialogChoices) {
  EXPECT_EQ(rs::BufferChoices().front(), "6");
  EXPECT_EQ(rs::BufferChoices().back(), "19");
  EXPECT_EQ(rs::AudioQualityChoices().size(), 11u);
  const std::vector<std::string> bps = rs::BpsChoices();
  EXPECT_EQ(std::vector<std::string>(bps.begin(), bps.begin() + 7),
            (std::vector<std::string>{"40", "50", "60", "70", "80", "90", "100"}));
  EXPECT_EQ(bps.back(), "850");
  EXPECT_EQ(rs::ResolutionChoices()[5], "1920*1080");
  // The first item that begins with the number: 5 finds "5" in 1..30, 300
  // finds "300", 47 finds nothing, 8 finds "80" before "800".
  EXPECT_EQ(rs::FirstChoiceStartingWith(rs::FpsChoices(), 5), 4);
  EXPECT_EQ(bps[rs::FirstChoiceStartingWith(bps, 300)], "300");
  EXPECT_EQ(rs::FirstChoiceStartingWith(bps, 47), -1);
  EXPECT_EQ(bps[rs::FirstChoiceStartingWith(bps, 8)], "80");
}

}  // namespace
