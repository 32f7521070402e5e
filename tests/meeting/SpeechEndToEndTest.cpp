// Speech in a meeting of two through the real programs on two hosts
// (MeetingHosts.h). alice opens "实时音频转文字" from her menu with
// xdotool, types the three credentials, chooses her own speech, ticks
// 1098 and starts; a sentence of the grammar, spoken by espeak-ng, is
// played into her microphone: her text pane (the chat history) and
// RealtimeText.txt show it, and bob's screenshot of her video shows it as
// the red subtitle at the bottom of her picture. She stops (the pane says
// "关闭实时语音识别"), starts again with "本地语音及接收的语音", and a
// sentence spoken into bob's microphone is recognised at alice. Then text
// to speech: with the microphone alone as her input, alice types a Chinese
// and then an English text into "实时文字转音频" and presses "转换语音";
// bob's speaker carries each (its energy, and its likeness to espeak-ng's
// own rendering of the text), her pane shows the input's switch to the
// computer's sound and back for each, in order, and her input is the
// microphone again afterwards. The screens go to build/artifacts/speech.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "MediaDrivers.h"
#include "MeetingScreens.h"
#include "support/EchoSignals.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using namespace meetinghosts;
using namespace meetingscreens;
using namespace mediadrivers;

namespace {

// alice's camera: a plain green picture large enough for a readable
// subtitle (a 25th of its height).
const std::string kAliceCamera = "color=c=0x00A000:s=640x480:r=10";
const std::string kBobCamera = "color=c=gray:s=320x240:r=10";

const std::string kAliceSentence = "good morning everyone";
const std::string kBobSentence = "thank you everyone";
const std::string kChineseText = "大家好，会议开始";
const std::string kEnglishText = "the meeting will start in five minutes";

const Match kGreen = [](int r, int g, int b) { return g > 120 && r < 80 && b < 80; };
// The subtitle's red, blurred into the green around it by the coding.
const Match kRed = [](int r, int g, int b) { return r > 110 && r > g + 40 && b < 90; };
// bob's three remote video panes, in the right-hand column.
constexpr Region kRemotePanes{1620, 40, 1919, 860};

class SpeechEndToEnd : public TwoHostTest {
 protected:
  std::vector<std::string> Tools() const override { return {"parec", "pacat", "espeak-ng", "sox"}; }

  void Enter() {
    ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, kAliceCamera));
    aliceWindow = a.MainWindow();
    ASSERT_TRUE(aliceWindow) << a.ClientOutput();
    ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, kBobCamera));
    bobWindow = bob.MainWindow();
    ASSERT_TRUE(bobWindow) << bob.ClientOutput();
    ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms));
    // The chairman switches both microphones and cameras on in her member
    // list (rows of 20 pixels; the microphone's cell first, the camera's
    // second).
    a.X("xdotool windowactivate --sync " + aliceWindow->id);
    for (int row : {0, 1})
      for (int column : {1, 2}) Click(a, 128 + (column - 1) * 18, 391 + row * 20);
  }

  // One of alice's commands of the menu "语音文字转换": its first (33135)
  // or second (33137) entry.
  void AliceCommand(int entry, const std::string& dialogTitle) {
    ASSERT_TRUE(SpeechCommand(a, *aliceWindow, entry, dialogTitle)) << dialogTitle;
  }
  void Keys(const Host& host, const std::string& keys) { host.X("xdotool key --delay 150 " + keys); }
  void Type(const Host& host, const std::string& text) { host.X("xdotool type --delay 80 '" + text + "'"); }

  fs::path Sentence(const std::string& voice, const std::string& text, echotest::Samples* samples = nullptr) {
    return SpeechFile(root.path(), voice, text, samples);
  }
  std::string AlicePane() { return PaneText(a.ClientHome()); }
  bool AliceRecognised(const std::string& text) { return Recognised(a.ClientHome(), text); }
  std::string AliceSetting(const std::string& key) { return ClientSetting(a.ClientHome(), key); }

  std::optional<testx11::Window> aliceWindow, bobWindow;
};

TEST_F(SpeechEndToEnd, SpeechIsRecognisedIntoThePaneTheTranscriptAndTheSubtitleOfTheVideo) {
  const fs::path aliceSays = Sentence("en", kAliceSentence), bobSays = Sentence("en", kBobSentence);
  ASSERT_NO_FATAL_FAILURE(Enter());
  Grab(a, "alice-entered.png");

  // The service's dialog: three credentials, her own speech, the subtitle.
  ASSERT_NO_FATAL_FAILURE(AliceCommand(0, "实时语音转文字"));
  FillRecognitionDialog(a);
  Grab(a, "alice-341.png");
  Keys(a, "Tab space");
  EXPECT_TRUE(waitUntil([&] { return a.Windows("实时语音转文字").empty(); }, 10s)) << "the dialog closes";
  EXPECT_TRUE(waitUntil([&] { return AliceSetting("Appid") == "app-1"; }, 5s)) << "the credentials are kept";

  EXPECT_TRUE(SayIntoMicrophoneUntil(a, aliceSays, [&] { return AliceRecognised(kAliceSentence); }))
      << AlicePane();
  // The pane's line is written before the transcript's.
  EXPECT_TRUE(waitUntil(
      [&] {
        return Transcript(a.ClientHome()).find("开始实时语音识别\r\n" + kAliceSentence) != std::string::npos;
      },
      5s))
      << Transcript(a.ClientHome());
  Grab(a, "alice-recognised.png");

  // bob sees the subtitle in the bottom tenth of alice's green picture.
  Box picture, subtitle;
  EXPECT_TRUE(waitUntil(
      [&] {
        const std::string png = Grab(bob, "bob-subtitle.png");
        picture = BoxOf(png, kGreen, kRemotePanes);
        if (picture.pixels < 20000) return false;
        subtitle = BoxOf(png, kRed,
                         Region{picture.left, picture.top + picture.Height() * 85 / 100, picture.right,
                                picture.bottom + picture.Height() / 20});
        return subtitle.pixels > 60;
      },
      40s, 300ms))
      << "alice's picture " << picture.Text() << ", red in its bottom " << subtitle.Text();
  std::printf("alice's picture at bob: %s; the subtitle in it: %s\n", picture.Text().c_str(),
              subtitle.Text().c_str());

  // The stop, then a start with the played speech as well.
  ASSERT_NO_FATAL_FAILURE(AliceCommand(0, "实时语音转文字"));
  Keys(a, "space");
  EXPECT_TRUE(waitUntil([&] { return AliceRecognised("关闭实时语音识别"); }, 10s)) << AlicePane();
  ASSERT_NO_FATAL_FAILURE(AliceCommand(0, "实时语音转文字"));
  Keys(a, "Tab Tab Tab Up Tab Tab space");
  EXPECT_TRUE(SayIntoMicrophoneUntil(bob, bobSays, [&] { return AliceRecognised(kBobSentence); }))
      << AlicePane();
  std::string transcript;
  EXPECT_TRUE(waitUntil(
      [&] {
        transcript = Transcript(a.ClientHome());
        const size_t first = transcript.find("开始实时语音识别"),
                     second = transcript.rfind("开始实时语音识别");
        return first < second && transcript.find(kBobSentence, second) != std::string::npos;
      },
      5s))
      << transcript;
  Grab(a, "alice-speech.png");
  Grab(bob, "bob-speech.png");
}

TEST_F(SpeechEndToEnd, TypedTextIsHeardAtBobThroughAlicesComputerSound) {
  echotest::Samples chinese, english;
  Sentence("cmn-latn-pinyin", kChineseText, &chinese);
  Sentence("en", kEnglishText, &english);
  ASSERT_NO_FATAL_FAILURE(Enter());
  EXPECT_NE(AliceSetting("ScreenAudioMode"), "1") << "the microphone alone to begin with";
  ASSERT_NO_FATAL_FAILURE(AliceCommand(1, "实时文字转音频"));
  for (const auto& [text, rendering] :
       {std::pair{kChineseText, &chinese}, std::pair{kEnglishText, &english}}) {
    Recording atBob;
    ASSERT_TRUE(atBob.Start(bob, "speaker"));
    ASSERT_TRUE(waitUntil([&] { return atBob.Size() >= 8000; }, 5s));
    // The text box has the keys; its Tab goes on to "转换语音".
    Keys(a, "ctrl+a BackSpace");
    Type(a, text);
    const size_t from = atBob.Size();
    Keys(a, "Tab space");
    ASSERT_TRUE(waitUntil([&] { return AliceSetting("ScreenAudioMode") == "1"; }, 10s)) << "computer sound";
    ASSERT_TRUE(AnswerYes(a, 30s)) << "no \"文字转音频结束\"";
    EXPECT_EQ(AliceSetting("ScreenAudioMode"), "0") << text;
    // What bob heard: the speech's way through alice's capture, the DIZ and
    // bob's speaker.
    waitUntil([&] { return atBob.Size() >= from + rendering->size() + 16000; }, 10s);
    const echotest::Samples heard = atBob.Take();
    ASSERT_GT(heard.size(), from + rendering->size()) << text;
    // Where the speech is in what bob heard, then how well each part of it
    // came through.
    const HeardSpeech h = HowHeard(*rendering, heard, from);
    std::printf("\"%s\" at bob %.1f s after the button: correlation %.2f, %.1f dB\n", text.c_str(),
                double(h.lag - from) / 16000, h.carried, h.energy);
    EXPECT_GT(h.energy, -45.0) << text;
    EXPECT_GT(h.carried, 0.5) << text;
    // The dialog's keys come back to the text box.
    a.X("xdotool search --name '^实时文字转音频$' windowactivate --sync");
    Keys(a, "shift+Tab");
  }
  Grab(a, "alice-342.png");
  // The pane: the switch to the computer's sound and back, for each text.
  const std::string history = AlicePane();
  const std::string toComputer = "已选择电脑音频作为音频接入", toMicrophone = "已选择麦克风作为音频接入";
  size_t at = 0;
  for (int i = 0; i < 2; ++i)
    for (const std::string& text : {toComputer, toMicrophone}) {
      at = history.find(text, at);
      ASSERT_NE(at, std::string::npos) << i << " " << text << "\n" << history;
      ++at;
    }
  Grab(a, "alice-tts.png");
  Grab(bob, "bob-tts.png");
}

}  // namespace
