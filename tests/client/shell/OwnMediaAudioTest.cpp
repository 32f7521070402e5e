// The own-media panel on the sound server that scripts/services starts,
// over a null sink and a microphone of the test's own: volume and mute set
// with pactl move the sliders and the speaker icon; the sliders and the
// speaker icon set the devices; a microphone read as silent in both
// channels leaves its slider.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "PulseTestBed.h"
#include "client/shell/CUserControlView.h"
#include "client/shell/FrameFixture.h"
#include "support/OffscreenApp.h"

namespace {

using namespace std::chrono_literals;

// The raw volume of each channel (front-left, front-right) as pactl shows it.
std::vector<long> Channels(const std::string& kind, const std::string& name) {
  const std::string out = audiotest::Run("pactl get-" + kind + "-volume " + name);
  std::vector<long> values;
  for (const char* channel : {"front-left:", "front-right:"})
    if (const size_t at = out.find(channel); at != std::string::npos)
      values.push_back(std::strtol(out.c_str() + at + std::strlen(channel), nullptr, 10));
  return values;
}

bool Near(long a, long b, long slack = 3) { return a >= b - slack && a <= b + slack; }

class OwnMediaAudio : public audiotest::PulseTest {
 protected:
  void SetUp() override {
    audiotest::PulseTest::SetUp();
    if (IsSkipped()) return;
    testsupport::App();
    speakers = bed.NullSink("panelout", 16000, 2);
    const std::string micSink = bed.NullSink("panelmicsink", 16000, 2);
    microphone = bed.Microphone(micSink, "panelmic");
    ASSERT_FALSE(speakers.empty() || microphone.empty());
    // Known volumes before the panel reads them.
    audiotest::Run("pactl set-sink-volume " + speakers + " 50%");
    audiotest::Run("pactl set-sink-mute " + speakers + " 0");
    audiotest::Run("pactl set-source-volume " + microphone + " 100%");
    CUserControlDlg::Hooks hooks;
    hooks.speakerDevice = [this] { return speakers; };
    hooks.microphoneDevice = [this] { return microphone; };
    dlg = std::make_unique<CUserControlDlg>(std::move(hooks));
    dlg->resize(360, 160);
    dlg->show();
  }
  void TearDown() override { dlg.reset(); }

  audiotest::PulseTestBed bed;
  std::string speakers, microphone;
  std::unique_ptr<CUserControlDlg> dlg;
};

TEST_F(OwnMediaAudio, PactlMovesSlidersAndIconWhileSlidersAndIconMoveTheDevices) {
  // At the start: half volume, not muted, the microphone full.
  EXPECT_TRUE(Near(dlg->SpeakerSlider()->value(), 0xFFFE / 2)) << dlg->SpeakerSlider()->value();
  EXPECT_TRUE(Near(dlg->MicrophoneSlider()->value(), 0xFFFE)) << dlg->MicrophoneSlider()->value();
  EXPECT_EQ(dlg->SpeakerIcon(), 192);

  // Elsewhere: the volume and the mute.
  audiotest::Run("pactl set-sink-volume " + speakers + " 25%");
  ASSERT_TRUE(Pump([&] { return Near(dlg->SpeakerSlider()->value(), 0xFFFE / 4); }))
      << dlg->SpeakerSlider()->value();
  audiotest::Run("pactl set-sink-mute " + speakers + " 1");
  ASSERT_TRUE(Pump([&] { return dlg->SpeakerIcon() == 193; }));
  EXPECT_TRUE(dlg->SpeakerMuted());
  audiotest::Run("pactl set-sink-mute " + speakers + " 0");
  ASSERT_TRUE(Pump([&] { return dlg->SpeakerIcon() == 192; }));
  audiotest::Run("pactl set-source-volume " + microphone + " 30%");
  ASSERT_TRUE(Pump([&] { return Near(dlg->MicrophoneSlider()->value(), 0xFFFE * 3 / 10, 30); }))
      << dlg->MicrophoneSlider()->value();

  // A microphone at 0 in both channels keeps its slider; the next volume
  // moves it again.
  audiotest::Run("pactl set-source-volume " + microphone + " 0");
  audiotest::Run("pactl set-source-volume " + microphone + " 80%");
  ASSERT_TRUE(Pump([&] { return Near(dlg->MicrophoneSlider()->value(), 0xFFFE * 8 / 10, 30); }));
  audiotest::Run("pactl set-source-volume " + microphone + " 0");
  audiotest::Run("pactl set-sink-volume " + speakers + " 60%");  // a change to wait on
  ASSERT_TRUE(Pump([&] { return Near(dlg->SpeakerSlider()->value(), 0xFFFE * 6 / 10, 30); }));
  EXPECT_TRUE(Near(dlg->MicrophoneSlider()->value(), 0xFFFE * 8 / 10, 30))
      << dlg->MicrophoneSlider()->value();

  // Here: a slider sets the device in both channels, the icon mutes it.
  dlg->SpeakerSlider()->setValue(0xFFFE / 4);
  for (long v : Channels("sink", speakers)) EXPECT_TRUE(Near(v, 0x10000 / 4)) << v;
  EXPECT_EQ(Channels("sink", speakers).size(), 2u);
  dlg->MicrophoneSlider()->setValue(0xFFFE / 2);
  for (long v : Channels("source", microphone)) EXPECT_TRUE(Near(v, 0x10000 / 2)) << v;
  QTest::mouseClick(dlg->findChild<QLabel*>("1085"), Qt::LeftButton);
  EXPECT_EQ(dlg->SpeakerIcon(), 193);
  EXPECT_NE(audiotest::Run("pactl get-sink-mute " + speakers).find("yes"), std::string::npos);
  QTest::mouseClick(dlg->findChild<QLabel*>("1085"), Qt::LeftButton);
  EXPECT_NE(audiotest::Run("pactl get-sink-mute " + speakers).find("no"), std::string::npos);

  // The microphone switched off by its icon stays shown off whatever the
  // device does, and when the controls are opened again.
  QTest::mouseClick(dlg->findChild<QLabel*>("1086"), Qt::LeftButton);
  ASSERT_EQ(dlg->MicrophoneIcon(), 195);
  audiotest::Run("pactl set-source-volume " + microphone + " 40%");
  ASSERT_TRUE(Pump([&] { return Near(dlg->MicrophoneSlider()->value(), 0xFFFE * 4 / 10, 30); }));
  // A second change to wait on: the switch's notice of the first came by now.
  audiotest::Run("pactl set-source-volume " + microphone + " 45%");
  ASSERT_TRUE(Pump([&] { return Near(dlg->MicrophoneSlider()->value(), 0xFFFE * 45 / 100, 30); }));
  EXPECT_EQ(dlg->MicrophoneIcon(), 195);
  dlg->OpenMixerControls();
  EXPECT_EQ(dlg->MicrophoneIcon(), 195);
  EXPECT_FALSE(dlg->MicrophoneOn());
  ExpectGrabbed(dlg.get(), "own_media_audio");
}

}  // namespace
