// The video settings dialog on Qt's offscreen platform over a recording
// main window and a Client.ini of the test's own: what it selects when it
// opens, the lists, the choices that act at once, and what "确定" writes
// and whether it has the capture made again. Its picture goes to
// build/artifacts/localsettings/video-settings.png.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "client/localsettings/RecordingFrame.h"
#include "client/localsettings/ui/CVideoSettingDlg.h"
#include "support/OffscreenApp.h"

namespace {

class VideoSettingDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::App();
    for (auto [k, v] : {std::pair{"imageWidth", "640"},
                        {"imageHeigth", "480"},
                        {"fps", "20"},
                        {"bps", "200"},
                        {"IslimitVideoBandwidth", "1"},
                        {"isMirrorVideo", "0"},
                        {"IsDeinterlace", "0"},
                        {"minQuality", "5"},
                        {"isMjpegEncode", "0"},
                        {"videodeviceID", "2"},
                        {"hardrwareAC", "0"},
                        {"videoCodec", "H264"}})
      ini.Set(k, v);
    frame.video.width = 640;
    frame.video.height = 480;
    frame.video.deviceNumber = 2;
    frame.video.minQuality = frame.video.maxQuality = 5;
    frame.video.limitBandwidth = 1;
  }
  std::unique_ptr<CVideoSettingDlg> Open() {
    auto d = std::make_unique<CVideoSettingDlg>(frame, ini.Load());
    d->show();
    QApplication::processEvents();
    return d;
  }
  static void Ok(CVideoSettingDlg& d) { d.findChild<QPushButton*>("1")->click(); }

  RecordingFrame frame;
  TestSettings ini;
};

TEST_F(VideoSettingDlg, OpensOnWhatTheWindowUses) {
  auto d = Open();
  EXPECT_EQ(d->windowTitle(), "视频设置");
  // The cameras in the enumeration's order: device 2 is the second one.
  QComboBox* devices = d->Combo(1035);
  ASSERT_EQ(devices->count(), 2);
  EXPECT_EQ(devices->itemText(0), "USB 摄像头");
  EXPECT_EQ(devices->itemText(1), "集成摄像头");
  EXPECT_EQ(devices->currentIndex(), 1);
  EXPECT_EQ(frame.video.deviceName, "集成摄像头");
  EXPECT_EQ(d->Combo(1036)->count(), 6);
  EXPECT_EQ(d->Combo(1036)->currentText(), "640*480");
  EXPECT_EQ(d->Combo(1021)->count(), 30);
  EXPECT_EQ(d->Combo(1021)->currentText(), "20");
  EXPECT_EQ(d->Combo(1131)->count(), 34);
  EXPECT_EQ(d->Combo(1131)->currentText(), "200");
  EXPECT_EQ(d->Combo(1153)->count(), 3);
  EXPECT_EQ(d->Combo(1153)->currentText(), "软件解码");
  EXPECT_EQ(d->Combo(1152)->currentText(), "质量优先");
  EXPECT_EQ(d->Combo(1087)->currentText(), "H264");
  EXPECT_EQ(d->Combo(1088)->currentIndex(), -1);
  EXPECT_TRUE(d->Check(1098)->isChecked());
  EXPECT_FALSE(d->Check(1100)->isChecked());
  EXPECT_EQ(d->Quality()->minimum(), 1);
  EXPECT_EQ(d->Quality()->maximum(), 15);
  EXPECT_EQ(d->Quality()->value(), 5);
  EXPECT_TRUE(d->Quality()->isEnabled());
  // The hidden controls stay hidden.
  for (int id : {1087, 1088, 1152}) EXPECT_FALSE(d->Combo(id)->isVisible()) << id;
  EXPECT_FALSE(d->Check(1098)->isVisible());
  EXPECT_EQ(frame.rebuilds, 0);
  EXPECT_TRUE(SaveGrab(*d, "video-settings"));
}

TEST_F(VideoSettingDlg, FourKSwitchAndWidthsOutOfTheList) {
  struct Case {
    bool is4K;
    int width, count, selected;
  } cases[] = {{false, 2560, 6, -1}, {true, 2560, 8, 6}, {true, 3840, 8, 7}, {false, 1000, 6, -1}};
  for (const Case& c : cases) {
    frame.video.is4K = c.is4K;
    frame.video.width = c.width;
    auto d = Open();
    EXPECT_EQ(d->Combo(1036)->count(), c.count) << c.width;
    EXPECT_EQ(d->Combo(1036)->currentIndex(), c.selected) << c.width;
    EXPECT_EQ(d->Opening().resolution, c.selected) << c.width;
  }
  // With no resolution selected "确定" writes none and no codec.
  frame.video.is4K = false;
  frame.video.width = 2560;
  ini.Set("imageWidth", "2560");
  ini.Set("videoCodec", "MPEG4");
  auto d = Open();
  Ok(*d);
  EXPECT_EQ(ini.Key("imageWidth"), "2560");
  EXPECT_EQ(ini.Key("videoCodec"), "MPEG4");
}

TEST_F(VideoSettingDlg, BitRatesInAndOutOfTheList) {
  ini.Set("bps", "512");
  auto d = Open();
  EXPECT_EQ(d->Combo(1131)->currentIndex(), -1);  // no item begins with "512"
  EXPECT_EQ(d->Combo(1131)->currentText(), "512");
  // Untouched, the unlisted rate stays.
  Ok(*d);
  EXPECT_EQ(ini.Key("bps"), "512");
  EXPECT_EQ(frame.rebuilds, 0);

  ini.Set("bps", "100");
  d = Open();
  EXPECT_EQ(d->Combo(1131)->currentText(), "100");
  ini.Set("bps", "0");
  d = Open();
  EXPECT_EQ(d->Combo(1131)->currentText(), "无限制");
  // The limit off shows "无限制", and an untouched "确定" keeps the rate.
  ini.Set("bps", "300");
  ini.Set("IslimitVideoBandwidth", "0");
  d = Open();
  EXPECT_EQ(d->Combo(1131)->currentText(), "无限制");
  Ok(*d);
  EXPECT_EQ(ini.Key("bps"), "300");
  EXPECT_EQ(frame.rebuilds, 0);
}

TEST_F(VideoSettingDlg, ChoosingABitRateTicksTheLimit) {
  auto d = Open();
  d->Combo(1131)->setCurrentIndex(0);
  EXPECT_FALSE(d->Check(1098)->isChecked());
  d->Combo(1131)->setCurrentIndex(d->Combo(1131)->findText("1000"));
  EXPECT_TRUE(d->Check(1098)->isChecked());
  Ok(*d);
  EXPECT_EQ(ini.Key("bps"), "1000");
  EXPECT_EQ(frame.video.bitRate, 1'000'000);
  EXPECT_EQ(ini.Key("IslimitVideoBandwidth"), "1");
  EXPECT_EQ(frame.rebuilds, 1);
}

TEST_F(VideoSettingDlg, UntouchedWritesTheSizeAndCodecButMakesNothingAgain) {
  ini.Set("videoCodec", "MPEG4");
  frame.video.codec = "MPEG4";
  auto d = Open();
  EXPECT_EQ(d->Combo(1087)->currentText(), "MPEG4");
  Ok(*d);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(ini.Key("imageWidth"), "640");
  EXPECT_EQ(ini.Key("imageHeigth"), "480");
  EXPECT_EQ(ini.Key("videoCodec"), "H264");
  EXPECT_EQ(frame.video.codec, "H264");
  EXPECT_EQ(ini.Key("videodeviceID"), "2");
  EXPECT_EQ(frame.rebuilds, 0);
}

TEST_F(VideoSettingDlg, MirrorAloneMakesTheCaptureAgain) {
  auto d = Open();
  d->Check(1100)->setChecked(true);
  Ok(*d);
  EXPECT_EQ(ini.Key("isMirrorVideo"), "1");
  EXPECT_EQ(frame.video.mirror, 1);
  EXPECT_EQ(frame.rebuilds, 1);
}

TEST_F(VideoSettingDlg, DecodingModeAloneIsWrittenAtOnce) {
  auto d = Open();
  d->Combo(1153)->setCurrentIndex(2);
  EXPECT_EQ(ini.Key("hardrwareAC"), "2");
  EXPECT_EQ(frame.video.decodingMode, 2);
  EXPECT_EQ(frame.rebuilds, 0);
  Ok(*d);
  EXPECT_EQ(frame.video.decodingMode, 2);
  EXPECT_EQ(frame.rebuilds, 0);
  // Cancel keeps what was chosen at once.
  d = Open();
  d->Combo(1153)->setCurrentIndex(1);
  d->findChild<QPushButton*>("2")->click();
  EXPECT_EQ(ini.Key("hardrwareAC"), "1");
}

TEST_F(VideoSettingDlg, FramePriorityDisablesTheQualityButItIsStillWritten) {
  auto d = Open();
  d->Combo(1152)->setCurrentIndex(1);  // "帧数优先"
  EXPECT_FALSE(d->Quality()->isEnabled());
  d->Quality()->setValue(9);
  Ok(*d);
  EXPECT_EQ(ini.Key("isVBR"), "1");
  EXPECT_EQ(ini.Key("minQuality"), "9");
  EXPECT_EQ(ini.Key("maxQuality"), "9");
  EXPECT_EQ(frame.video.priority, 1);
  EXPECT_EQ(frame.rebuilds, 1);
}

TEST_F(VideoSettingDlg, TypedFrameRates) {
  struct Case {
    const char* typed;
    const char* written;
    int rebuilds;
  } cases[] = {{"0", "20", 0}, {"abc", "20", 0}, {"45", "20", 0}, {"25帧", "25", 1}, {"12", "12", 1}};
  for (const Case& c : cases) {
    ini.Set("fps", "20");
    frame.video.fps = 20;
    frame.rebuilds = 0;
    auto d = Open();
    d->Combo(1021)->setEditText(QString::fromUtf8(c.typed));
    Ok(*d);
    EXPECT_EQ(ini.Key("fps"), c.written) << c.typed;
    EXPECT_EQ(frame.rebuilds, c.rebuilds) << c.typed;
  }
}

TEST_F(VideoSettingDlg, TypedBitRates) {
  struct Case {
    const char* typed;
    const char* written;
  } cases[] = {{"0", "0"}, {"abc", "0"}, {"39", "200"}, {"1401", "200"}, {"64", "64"}};
  for (const Case& c : cases) {
    ini.Set("bps", "200");
    auto d = Open();
    d->Combo(1131)->setEditText(QString::fromUtf8(c.typed));
    Ok(*d);
    EXPECT_EQ(ini.Key("bps"), c.written) << c.typed;
  }
}

TEST_F(VideoSettingDlg, TheChosenDeviceIsTheOneNumbered) {
  auto d = Open();
  d->Combo(1035)->setCurrentIndex(0);
  Ok(*d);
  EXPECT_EQ(ini.Key("videodeviceID"), "1");
  EXPECT_EQ(frame.video.deviceNumber, 1);
  EXPECT_EQ(frame.video.deviceName, "USB 摄像头");
  EXPECT_EQ(frame.rebuilds, 1);
}

TEST_F(VideoSettingDlg, AnotherCameraThanTheOneInUseIsTakenOnceOpen) {
  frame.video.deviceName = "旧摄像头";
  auto d = Open();
  EXPECT_TRUE(PumpUntil([&] { return frame.rebuilds == 1; }));
  EXPECT_EQ(frame.video.deviceName, "集成摄像头");
  // The same camera: nothing.
  frame.rebuilds = 0;
  d = Open();
  QApplication::processEvents();
  EXPECT_EQ(frame.rebuilds, 0);
}

TEST_F(VideoSettingDlg, DevicesGoneOrNone) {
  // The number names a device no longer there: the first, numbered 1.
  frame.video.deviceNumber = 5;
  auto d = Open();
  EXPECT_EQ(d->Combo(1035)->currentIndex(), 0);
  EXPECT_EQ(frame.video.deviceNumber, 1);
  EXPECT_EQ(d->Opening().deviceNumber, 1);
  // No camera: nothing selected, number 0 written.
  frame.cameras.clear();
  frame.video.deviceNumber = 1;
  d = Open();
  EXPECT_EQ(d->Combo(1035)->count(), 0);
  Ok(*d);
  EXPECT_EQ(ini.Key("videodeviceID"), "0");
  EXPECT_EQ(frame.video.deviceNumber, 0);
}

}  // namespace
