// The text-to-speech job on a null sink of the test's own in the tests'
// PulseAudio: a text is spoken (its energy in the sink's monitor), Chinese
// and English alike, a second speech reuses the voice, and a purge ends a
// long speech within a second; without a sound server the voice is not
// made and the log says "CLSID_SpVoice error".
#include <gtest/gtest.h>

#include <cmath>

#include "PulseTestBed.h"
#include "client/media/speech/CTextToSpeech.h"
#include "kernel/CZqKernel_String.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  to = std::min(to, s.size());
  if (from >= to) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from));
}

class SpeechTextToSpeech : public audiotest::PulseTest {
 protected:
  void SetUp() override {
    PulseTest::SetUp();
    if (IsSkipped()) return;
    sink = bed.NullSink("tts");
    ASSERT_FALSE(sink.empty());
  }
  // Speaks `utf8` to its end; the RMS of what the sink played meanwhile.
  double SpeakAll(CTextToSpeech& job, const std::string& utf8) {
    audiotest::Tape tape;
    EXPECT_TRUE(tape.Start(sink + ".monitor"));
    job.SetText(CZqKernel_String::UTF82Ansi(utf8));
    job.Speak();
    EXPECT_TRUE(job.Speaking());
    EXPECT_TRUE(waitUntil([&] { return job.IsDone(); }, 20s)) << utf8;
    // What the monitor still has on its way.
    const size_t to = tape.Size() + 4000;
    waitUntil([&] { return tape.Size() >= to; }, 2s);
    const std::vector<int16_t> all = tape.Take();
    return Rms(all, 0, all.size());
  }

  audiotest::PulseTestBed bed;
  std::string sink;
  std::vector<std::string> logged;
};

TEST_F(SpeechTextToSpeech, TextsAreSpokenIntoTheSinkAndTheVoiceIsKept) {
  CTextToSpeech job([this](const std::string& line) { logged.push_back(line); }, sink);
  EXPECT_FALSE(job.HasVoice());
  EXPECT_GT(SpeakAll(job, "good morning everyone"), 300.0);
  EXPECT_TRUE(job.HasVoice());
  EXPECT_GT(SpeakAll(job, "大家好，会议开始"), 300.0);
  EXPECT_TRUE(logged.empty()) << logged.front();
  EXPECT_STREQ(speech::SpeechVoice::VoiceFor("大家好"), "cmn-latn-pinyin");
  EXPECT_STREQ(speech::SpeechVoice::VoiceFor("good morning"), "en");
}

TEST_F(SpeechTextToSpeech, APurgeEndsALongSpeechWithinASecond) {
  CTextToSpeech job({}, sink);
  audiotest::Tape tape;
  ASSERT_TRUE(tape.Start(sink + ".monitor"));
  std::string text;
  for (int i = 0; i < 12; ++i) text += "the meeting goes on for a long time and everyone keeps talking. ";
  const size_t from = tape.Size();
  job.SetText(text);
  job.Speak();
  // A second and a half of it has been played.
  ASSERT_TRUE(waitUntil([&] { return tape.Size() >= from + 24000 + 8000; }, 10s));
  const auto purged = std::chrono::steady_clock::now();
  const size_t atPurge = tape.Size();
  job.Purge();
  ASSERT_TRUE(waitUntil([&] { return job.IsDone(); }, 1s));
  EXPECT_LT(std::chrono::steady_clock::now() - purged, 1s);
  // Half a second after the purge the sink is quiet.
  const size_t quietFrom = atPurge + 8000;
  ASSERT_TRUE(waitUntil([&] { return tape.Size() >= quietFrom + 8000; }, 3s));
  const std::vector<int16_t> all = tape.Take();
  EXPECT_GT(Rms(all, from + 8000, atPurge), 300.0) << "speech before the purge";
  EXPECT_LT(Rms(all, quietFrom, all.size()), 30.0) << "and none after";
}

TEST(SpeechTextToSpeechNoServer, WithoutASoundServerNoVoiceIsMade) {
  testsupport::TempDir dir;
  const std::string nowhere = "unix:" + (dir / "no-socket").string();
  const char* before = std::getenv("PULSE_SERVER");
  const std::string saved = before ? before : "";
  ::setenv("PULSE_SERVER", nowhere.c_str(), 1);
  std::vector<std::string> logged;
  {
    CTextToSpeech job([&](const std::string& line) { logged.push_back(line); });
    job.SetText("hello everyone");
    job.Speak();
    EXPECT_TRUE(waitUntil([&] { return job.IsDone(); }, 10s));
    EXPECT_FALSE(job.HasVoice());
  }
  if (before)
    ::setenv("PULSE_SERVER", saved.c_str(), 1);
  else
    ::unsetenv("PULSE_SERVER");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].rfind("CLSID_SpVoice error", 0), 0u) << logged[0];
}

}  // namespace
