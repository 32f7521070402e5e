// The audio settings dialog on Qt's offscreen platform, driven through its
// controls: the input mode and noise suppression, a test refused while the
// other runs, the microphone test's restore of the input mode, and OK
// applying what changed without a needless restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "audio/AudioFakes.h"
#include "client/media/audio/AudioEngine.h"
#include "client/media/ui/CAudioSettingDlg.h"
#include "client/settings/CClientSettings.h"
#include "support/BuildPath.h"
#include "support/TestSupport.h"

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

class AudioSettingDlgTest : public ::testing::Test {
 protected:
  AudioSettingDlgTest()
      : settings((dir / "Client.ini").string(),
                 std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false)),
        engine(link, nullptr, AudioSettings{}),
        dlg(engine, settings, nullptr) {
    dlg.m_notice = [this](const QString& t) { notices.push_back(t.toStdString()); };
    dlg.m_ask = [](const QString&) { return false; };
    dlg.m_restartDevices = [this] { ++restarts; };
    dlg.m_soundTestPath = SOUND_TEST_PATH;
  }
  void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return testsupport::waitUntil(
        [&] {
          QApplication::processEvents();
          return done();
        },
        timeout);
  }

  testsupport::TempDir dir;
  CClientSettings settings;
  FakeLink link;
  AudioEngine engine;
  CAudioSettingDlg dlg;
  std::vector<std::string> notices;
  int restarts = 0;
};

}  // namespace

TEST_F(AudioSettingDlgTest, ComputerSoundTurnsNoiseSuppressionOffMicrophoneTurnsItOn) {
  choose(dlg.m_inputMode, 1);
  EXPECT_FALSE(dlg.m_ns->isChecked());
  EXPECT_EQ(settings.GetIsNS(), 0);
  EXPECT_EQ(engine.InputMode(), 1);
  EXPECT_TRUE(engine.HasComputerSound());
  EXPECT_EQ(settings.GetScreenAudioMode(), 1);
  choose(dlg.m_inputMode, 0);
  EXPECT_TRUE(dlg.m_ns->isChecked());
  EXPECT_EQ(settings.GetIsNS(), 1);
  EXPECT_FALSE(engine.HasComputerSound());
}

TEST_F(AudioSettingDlgTest, MicrophoneTestInModeTwoStopsTheComputerSoundAndRestoresIt) {
  choose(dlg.m_inputMode, 2);
  ASSERT_TRUE(engine.HasComputerSound());
  dlg.m_micTestPeriods = 5;
  dlg.m_micTest->click();
  EXPECT_TRUE(dlg.MicTestRunning());
  EXPECT_FALSE(engine.HasComputerSound());
  EXPECT_EQ(engine.InputMode(), 0);
  EXPECT_TRUE(engine.m_micTestActive);
  // OK and Cancel are refused while it runs.
  dlg.accept();
  EXPECT_EQ(notices, std::vector<std::string>{"正在麦克风测试，请稍后再点击"});
  ASSERT_TRUE(pump([&] { return !dlg.MicTestRunning(); }, 3s));
  EXPECT_EQ(engine.InputMode(), 2);
  EXPECT_TRUE(engine.HasComputerSound());
  EXPECT_FALSE(engine.m_micTestActive);
  EXPECT_TRUE(dlg.m_micTest->isEnabled());
}

TEST_F(AudioSettingDlgTest, MicrophoneTestIsRefusedWhileTheSpeakerTestRuns) {
  choose(dlg.m_inputMode, 2);
  dlg.m_speakerTest->click();
  ASSERT_TRUE(dlg.SpeakerTestRunning());
  EXPECT_TRUE(engine.m_speakerTestActive);
  dlg.m_micTest->click();
  EXPECT_EQ(notices, std::vector<std::string>{"正在扬声器测试，请稍后再点击"});
  EXPECT_FALSE(dlg.MicTestRunning());
  EXPECT_EQ(engine.InputMode(), 2);
  EXPECT_TRUE(engine.HasComputerSound());
  ASSERT_TRUE(pump([&] { return !dlg.SpeakerTestRunning(); }, 10s));  // the file plays to its end
  EXPECT_FALSE(engine.m_speakerTestActive);
}

TEST_F(AudioSettingDlgTest, OkAppliesProcessingAndBufferSizeWithoutARestart) {
  struct Case {
    const char* name;
    std::function<void()> change;
    int restarts;
  } cases[] = {
      {"noise suppression", [&] { dlg.m_ns->setChecked(!dlg.m_ns->isChecked()); }, 0},
      {"echo cancellation", [&] { dlg.m_aec->setChecked(!dlg.m_aec->isChecked()); }, 0},
      {"buffer size", [&] { dlg.m_bufferSize->setEditText("9"); }, 0},
      {"quality", [&] { dlg.m_quality->setCurrentIndex(5); }, 1},
  };
  for (auto& c : cases) {
    restarts = 0;
    const bool aec = engine.Aec();
    const int ns = settings.GetIsNS();
    c.change();
    dlg.accept();
    EXPECT_EQ(restarts, c.restarts) << c.name;
    if (std::string(c.name) == "noise suppression") {
      EXPECT_NE(settings.GetIsNS(), ns);
    }
    if (std::string(c.name) == "echo cancellation") {
      EXPECT_NE(engine.Aec(), aec);
    }
  }
  EXPECT_EQ(settings.GetAudioBufferSize(), 9);
  EXPECT_EQ(engine.BufferSize(), 9);
  EXPECT_EQ(settings.GetAudioQuality(), 5);
}

TEST_F(AudioSettingDlgTest, Picture) {
  dlg.show();
  QApplication::processEvents();
  const QString file =
      QString::fromStdString((std::filesystem::path(PICTURE_FOLDER) / "audio-settings.png").string());
  EXPECT_TRUE(dlg.grab().save(file));
}

int main(int argc, char** argv) {
  // Listing the tests at build time runs this too, without a display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
