// The speech dialogs on Qt's offscreen platform, driven through their
// controls, and the subtitle they switch on, on a camera picture.
// - The service's dialog (341) and the local one (347) over SpeechToText
//   and the stand-in library: an empty credential, a refused start (the
//   dialog says why and changes nothing), a good start (banner on, speech
//   source and subtitle flag as chosen, the local-recognizer flag cleared,
//   the credentials saved), the stop's 1280 text, a restart that appends
//   to the transcript, and the transcript opened from button 1000.
// - The subtitle: red in the picture's bottom tenth while recognition runs
//   with 1098 ticked and the banner is shown, and nothing otherwise.
// - The text-to-speech dialog (342) on a null sink of the tests'
//   PulseAudio: an empty text, the switch of the microphone to the
//   computer's sound and back with its system messages, a stop that ends
//   the speech within a second, a mode of both left as it was, and a
//   speech without a voice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <regex>

#include "PulseTestBed.h"
#include "StandIn.h"
#include "audio/AudioFakes.h"
#include "client/media/audio/AudioEngine.h"
#include "client/media/audio/InputModeChoice.h"
#include "client/media/speech/CTextToSpeech.h"
#include "client/media/speech/SpeechToText.h"
#include "client/media/ui/CASRLocalDlg.h"
#include "client/media/ui/CASRSettingDlg.h"
#include "client/media/ui/CTextToAudioDlg.h"
#include "client/media/video/BannerSettings.h"
#include "client/media/video/CFrameGrabber.h"
#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "common/util/ProgramFolder.h"
#include "kernel/CZqKernel_String.h"
#include "render/QtTextPainter.h"
#include "support/TestSupport.h"
#include "ui/MessageWindow.h"
#include "ui/ScriptedPrompter.h"
#include "video/VideoTestSupport.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return testsupport::waitUntil(
      [&] {
        QApplication::processEvents();
        return done();
      },
      timeout);
}

struct FakeEffects : SpeechToText::Effects {
  void ShowBanner() override { ++banners; }
  void SetSpeechSource(int source) override { sources.push_back(source); }
  std::string SubtitleText() override { return subtitle; }
  int banners = 0;
  std::vector<int> sources;
  std::string subtitle = "good morning everyone";
};

// The program folder (the transcript's) and the executable's (the local
// model's), made before the session that resolves its files there.
struct Folders {
  Folders() {
    EXPECT_TRUE(ProgramFolder::Init("Tandora", home.path().string()));
    fs::create_directories(program.path() / "ASRModel");
    testsupport::writeFile(program.path() / "ASRModel" / "model.md", "model");
  }
  testsupport::TempDir home, program;
};

// One main window's worth of speech to text: its settings, its window
// (the test's thread) with the 1279 and 1280 handlers of the main frame.
struct Session {
  Session()
      : settings(
            (folders.home / "Client.ini").string(),
            std::make_unique<secret::DataProtection>("TandoraTest", (folders.home / "key").string(), false)),
        speech(&window, settings, effects, log, folders.program.path().string()) {
    log.SetEcho(false);
    standIn.Reset();
    speech.Asr().SetLibraryPath(speechtest::StandIn::Path());
    window.BindThread();
    window.On(wm::kAsrText, [this](ui::Message& m) {
      if (const auto* text = m.Payload<std::string>()) {
        texts.push_back(*text);
        speech.WriteTranscript(*text);
      }
      return intptr_t{1};
    });
    window.On(wm::kAsrSubtitle, [this](ui::Message& m) {
      if (const auto* text = m.Payload<std::string>()) notices.push_back(*text);
      return intptr_t{1};
    });
  }
  ~Session() { speech.Shutdown(); }
  std::string Transcript() {
    return CZqKernel_String::Ansi2UTF8(testsupport::readFile(folders.home / "RealtimeText.txt"));
  }

  Folders folders;
  speechtest::StandIn standIn;
  CClientSettings settings;
  CLogFile log;
  FakeEffects effects;
  ui::MessageWindow window;
  ui::ScriptedPrompter prompter;
  SpeechToText speech;
  std::vector<std::string> texts, notices;
};

TEST(SpeechDialogs, TheServiceDialogStartsOnlyWithThreeCredentialsAndSaysWhyItDidNot) {
  const struct {
    const char* name;
    const char *appid, *id, *key;
    int answer;  // the library's
    bool started;
    const char* box;  // the text shown, "" none
  } cases[] = {
      {"no appid", "", "id", "key", 1, false, "请填完整三项数据"},
      {"no secret id", "app", "", "key", 1, false, "请填完整三项数据"},
      {"no secret key", "app", "id", "", 1, false, "请填完整三项数据"},
      {"the library refuses", "app", "id", "key", 0, false, "实时语音识别无法启动："},
      {"all three", "app", "id", "key", 1, true, ""},
  };
  for (const auto& c : cases) {
    Session s;
    s.standIn.Reset(c.answer);
    CASRSettingDlg dlg(s.speech, s.settings, s.prompter);
    dlg.show();
    dlg.m_appid->setText(c.appid);
    dlg.m_secretId->setText(c.id);
    dlg.m_secretKey->setText(c.key);
    dlg.m_source->setCurrentIndex(1);
    dlg.m_subtitles->setChecked(true);
    ASSERT_TRUE(s.speech.LocalRecognizer()) << "the model beside the program sets the flag";
    dlg.m_start->click();
    const bool complete = *c.appid && *c.id && *c.key;
    EXPECT_EQ(s.standIn.Starts(), complete ? 1 : 0) << c.name;
    EXPECT_EQ(s.speech.Running(), c.started) << c.name;
    EXPECT_EQ(dlg.RecognitionRunning(), c.started) << c.name;
    EXPECT_EQ(dlg.m_start->text().toStdString(), c.started ? "关闭实时语音识别" : "开始实时语音识别")
        << c.name;
    EXPECT_EQ(dlg.isVisible(), !c.started) << c.name;
    EXPECT_EQ(s.effects.banners, c.started ? 1 : 0) << c.name;
    EXPECT_EQ(s.effects.sources, c.started ? std::vector<int>{1} : std::vector<int>{}) << c.name;
    EXPECT_EQ(s.speech.Asr().Subtitle(), c.started) << c.name;
    EXPECT_EQ(s.speech.LocalRecognizer(), !c.started) << c.name;
    EXPECT_EQ(s.prompter.LastText().rfind(c.box, 0), 0u) << c.name << ": " << s.prompter.LastText();
    // What was typed is kept for the next time, once the start was tried.
    EXPECT_EQ(s.settings.GetSecretKey(), complete ? "key" : "") << c.name;
    if (complete) {
      EXPECT_EQ(s.standIn.Credentials(), "app|id|key") << c.name;
    }
    EXPECT_EQ(s.Transcript().find("开始实时语音识别") != std::string::npos, c.started) << c.name;
  }
}

TEST(SpeechDialogs, TheStopSays1280AndARestartAppendsToTheTranscript) {
  Session s;
  CASRLocalDlg dlg(s.speech, s.prompter);
  std::vector<std::string> opened;
  dlg.m_openFile = [&](const std::string& path) { opened.push_back(path); };
  EXPECT_EQ(dlg.m_source->currentIndex(), 0);
  dlg.m_start->click();
  ASSERT_TRUE(s.speech.Running());
  EXPECT_EQ(s.standIn.Credentials(), "(none)") << "the local dialog starts without credentials";
  EXPECT_EQ(s.effects.sources, std::vector<int>{0});
  EXPECT_FALSE(s.speech.Asr().Subtitle());
  ASSERT_TRUE(s.standIn.Post("good morning everyone"));
  s.window.DispatchPending();
  EXPECT_EQ(s.texts, std::vector<std::string>{"good morning everyone"});
  dlg.m_start->click();  // the stop
  EXPECT_FALSE(s.speech.Running());
  EXPECT_EQ(s.notices, std::vector<std::string>{"关闭实时语音识别"});
  EXPECT_EQ(dlg.m_start->text().toStdString(), "开始实时语音识别");
  EXPECT_FALSE(s.standIn.Post("nobody listens")) << "the library was closed";
  const std::string first = s.Transcript();
  dlg.m_start->click();
  ASSERT_TRUE(s.speech.Running());
  ASSERT_TRUE(s.standIn.Post("thank you everyone"));
  s.window.DispatchPending();
  const std::string both = s.Transcript();
  EXPECT_EQ(both.rfind(first, 0), 0u) << "the second start appends";
  const std::regex entry("\r\n【\\d+-\\d+-\\d+  \\d+:\\d+:\\d+】\r\n开始实时语音识别\r\n");
  const std::string entries = std::regex_replace(both, entry, "|");
  EXPECT_EQ(entries, "|good morning everyone\r\n|thank you everyone\r\n") << both;
  dlg.m_openTranscript->click();
  EXPECT_EQ(opened, std::vector<std::string>{(s.folders.home.path() / "RealtimeText.txt").string()});
}

TEST(SpeechSubtitle, RedInTheBottomTenthOnlyWhileRunningWithTheBoxTicked) {
  render::QtTextPainter painter;
  videotest::FakeHost host;
  host.painter = &painter;
  const struct {
    const char* name;
    bool running, subtitles, banner;
    bool red;
  } cases[] = {
      {"running, ticked, banner", true, true, true, true},
      {"1098 not ticked", true, false, true, false},
      {"stopped", false, true, true, false},
      {"no banner", true, true, false, false},
  };
  for (const auto& c : cases) {
    Session s;
    CFrameGrabber grabber;
    grabber.SetHost(&host);
    BannerSnapshot banner;
    grabber.SetBanner(&banner);
    grabber.SetSubtitlePainter(&s.speech);
    grabber.Configure(false);
    grabber.ReadFormat(640, 480, 3);
    std::vector<uint8_t> grey(size_t(640) * 480 * 3, 60);
    grabber.OnSample({grey.data(), grey.size(), capture::PixelKind::Bgr24, 640, 480, false, 0});
    BannerSettings b;
    b.shown = c.banner;
    b.atBottom = false;
    b.bannerColour = 0xFF0000C0;
    banner.Publish(b);
    if (c.running) {
      const SpeechToText::Credentials credentials{"a", "b", "c"};
      std::string why;
      ASSERT_TRUE(s.speech.Start(&credentials, 1, c.subtitles, &why)) << why;
    }
    std::vector<uint8_t> picture = grey;
    grabber.DrawOverlay(picture.data());
    const QImage shot(picture.data(), 640, 480, 640 * 3, QImage::Format_BGR888);
    if (c.red) shot.save(QString::fromStdString((fs::path(PICTURE_FOLDER) / "speech-subtitle.png").string()));
    int redBelow = 0, redAbove = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const QRgb p = shot.pixel(x, y);
        if (qRed(p) > 200 && qGreen(p) < 70 && qBlue(p) < 70) ++(y >= 432 ? redBelow : redAbove);
      }
    EXPECT_EQ(redAbove, 0) << c.name;
    if (c.red)
      EXPECT_GT(redBelow, 300) << c.name;
    else
      EXPECT_EQ(redBelow, 0) << c.name;
  }
}

// The text-to-speech dialog, on the tests' sound server.
class SpeechTextToAudioDialog : public audiotest::PulseTest {
 protected:
  void SetUp() override {
    PulseTest::SetUp();
    if (IsSkipped()) return;
    sink = bed.NullSink("tts_dialog");
    ASSERT_FALSE(sink.empty());
  }
  audiotest::PulseTestBed bed;
  std::string sink;
};

TEST_F(SpeechTextToAudioDialog, TheMicrophoneGivesWayToTheComputerSoundForTheSpeechAndComesBack) {
  std::string longText;
  for (int i = 0; i < 10; ++i) longText += "the meeting goes on and everyone keeps talking. ";
  const struct {
    const char* name;
    int mode;  // at the start
    std::string text;
    bool stop;  // "停止" once the speech runs
    bool voice;
    std::vector<std::string> messages;
    const char* box;
  } cases[] = {
      {"an empty text", 0, "", false, true, {}, "文字不能填空"},
      {"the microphone: computer sound and back",
       0,
       "good morning everyone",
       false,
       true,
       {kComputerSoundChosen, kMicrophoneChosen},
       "文字转音频结束"},
      {"stopped", 0, longText, true, true, {kComputerSoundChosen, kMicrophoneChosen}, "文字转音频结束"},
      {"both: left as they were", 2, "hello everyone", false, true, {}, "文字转音频结束"},
      {"no voice",
       0,
       "hello everyone",
       false,
       false,
       {kComputerSoundChosen, kMicrophoneChosen},
       "文字转音频失败"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    CClientSettings settings(
        (dir / "Client.ini").string(),
        std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false));
    audiotest::FakeLink link;
    AudioEngine engine(link, nullptr, AudioSettings{});
    ChooseInputMode(engine, settings, c.mode, {});
    std::vector<std::string> logged, messages;
    CTextToSpeech job([&](const std::string& line) { logged.push_back(line); },
                      c.voice ? sink : "no_such_sink");
    ui::ScriptedPrompter prompter;
    EXPECT_EQ(settings.GetIsTextToAudio(), 0);
    CTextToAudioDlg dlg(job, engine, settings, prompter,
                        [&](const std::string& t) { messages.push_back(t); });
    EXPECT_EQ(settings.GetIsTextToAudio(), 1) << "set at the first opening";
    dlg.show();
    dlg.m_text->setPlainText(QString::fromStdString(c.text));
    dlg.m_convert->click();
    if (!c.text.empty()) {
      EXPECT_EQ(dlg.m_convert->text().toStdString(), "停止") << c.name;
      EXPECT_EQ(engine.InputMode(), c.mode == 0 ? 1 : c.mode) << c.name;
      EXPECT_TRUE(dlg.TimerRunning()) << c.name;
    }
    if (c.stop) {
      ASSERT_TRUE(Pump([&] { return job.HasVoice(); }, 10s)) << c.name;
      const auto stopped = std::chrono::steady_clock::now();
      dlg.m_convert->click();
      EXPECT_EQ(dlg.m_convert->text().toStdString(), "转换语音") << c.name;
      ASSERT_TRUE(Pump([&] { return prompter.Count(ui::ScriptedPrompter::Shown::Info) > 0; }, 3s)) << c.name;
      EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1500ms) << c.name;
    }
    ASSERT_TRUE(Pump([&] { return prompter.Count(ui::ScriptedPrompter::Shown::Info) > 0; }, 20s)) << c.name;
    EXPECT_EQ(prompter.LastText().rfind(c.box, 0), 0u) << c.name << ": " << prompter.LastText();
    EXPECT_EQ(messages, c.messages) << c.name;
    EXPECT_EQ(engine.InputMode(), c.mode) << c.name;
    EXPECT_EQ(settings.GetScreenAudioMode(), c.mode) << c.name;
    EXPECT_FALSE(dlg.TimerRunning()) << c.name;
    EXPECT_FALSE(job.Speaking()) << c.name;
    EXPECT_EQ(dlg.m_convert->text().toStdString(), "转换语音") << c.name;
    if (c.voice) {
      EXPECT_TRUE(logged.empty()) << c.name << ": " << logged.front();
    } else {
      EXPECT_TRUE(!logged.empty() && logged[0].rfind("CLSID_SpVoice error", 0) == 0) << c.name;
    }
    engine.StopAll();
  }
}

TEST(SpeechDialogs, Pictures) {
  Session s;
  CASRSettingDlg service(s.speech, s.settings, s.prompter);
  CASRLocalDlg local(s.speech, s.prompter);
  testsupport::TempDir dir;
  audiotest::FakeLink link;
  AudioEngine engine(link, nullptr, AudioSettings{});
  CTextToSpeech job;
  CTextToAudioDlg tts(job, engine, s.settings, s.prompter, {});
  for (auto [dialog, file] : {std::pair<QWidget*, const char*>{&service, "speech-341.png"},
                              {&local, "speech-347.png"},
                              {&tts, "speech-342.png"}}) {
    dialog->show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(QString::fromStdString((fs::path(PICTURE_FOLDER) / file).string())))
        << file;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Listing the tests at build time runs this too, without a display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
