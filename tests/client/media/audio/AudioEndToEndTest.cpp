// Speech end to end: a real DIZ in this test's network namespace and two
// members, each a tandora-probe with the client's audio engine on its
// conference core (the echo processor is process-wide: one member per
// process). Speech
// played into A's microphone goes capture -> echo processing -> opus -> DIZ
// -> B's decode, mix and playback, and is recorded from B's speakers'
// monitor. With B's voice leaking from A's speakers into A's microphone (a
// delayed, attenuated loopback), A's echo canceller keeps B from hearing
// itself; without it, B does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AudioMember.h"
#include "PulseTestBed.h"
#include "audio/AudioInput.h"
#include "audio/AudioOutput.h"
#include "support/BuildPath.h"
#include "support/EchoSignals.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace audiotest;
using namespace std::chrono_literals;
using echotest::Align;
using echotest::Carried;
using echotest::Samples;

namespace {

class AudioEndToEndTest : public PulseTest {
 protected:
  void SetUp() override {
    PulseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
    echotest::SignalMaker maker(dir.path());
    ASSERT_TRUE(
        maker.Speech("en", "Seven green boats sail past the quiet harbour wall before noon.", aSpeech))
        << maker.Error();
    ASSERT_TRUE(
        maker.Speech("en+f3", "Please bring the blue folder and the old map to the second meeting.", bSpeech))
        << maker.Error();
    aSpeech = echotest::Normalised(aSpeech, 0.5);
    bSpeech = echotest::Normalised(bSpeech, 0.5);
    std::vector<TestRoom> rooms(1);
    rooms[0].roomId = 1;
    rooms[0].name = "Room1";
    std::string error;
    ASSERT_TRUE(MakeTestDatabase(dir.path(), "adminpw", {{"alice", "a1"}, {"bob", "b1"}}, rooms, &error))
        << error;
    WriteSettings(dir.path(), {{"PassWordValidate", "1"}});
    std::filesystem::current_path(dir.path());
    ASSERT_TRUE(server.Start(dir.path()));
    ASSERT_TRUE(server.WaitListening()) << server.Output();
    aMicSink = bed.NullSink("amic");
    aMic = bed.Microphone(aMicSink, "amicsrc");
    // A's speakers stand beside its microphone: what A plays, A's
    // microphone hears 6 dB lower, after the playback's own delay.
    aOut = bed.LeakingSpeakers(aMicSink, "aout", 0.5);
    bMicSink = bed.NullSink("bmic");
    bMic = bed.Microphone(bMicSink, "bmicsrc");
    bOut = bed.NullSink("bout");
    ASSERT_FALSE(aMic.empty() || aOut.empty() || bMic.empty() || bOut.empty());
  }
  void TearDown() override { stopMembers(); }

  void startMembers(bool aec) {
    auto args = [](const char* name, const char* password, const std::string& mic,
                   const std::string& speakers, bool cancel) {
      std::vector<std::string> a = {"--user", name,           "--password", password,     "--room",
                                    "1",      "--microphone", mic,          "--speakers", speakers};
      if (!cancel) a.push_back("--no-echo-cancel");
      return a;
    };
    bob.Start(PROBE_PATH, args("bob", "b1", bMic, bOut, true), dir / "bob.txt");
    alice.Start(PROBE_PATH, args("alice", "a1", aMic, aOut, aec), dir / "alice.txt");
    ASSERT_TRUE(alice.WaitReady(20s) && bob.WaitReady(20s)) << alice.Out() << bob.Out();
    EXPECT_TRUE(alice.Printed("audio ready echobox")) << alice.Out();
    ASSERT_TRUE(alice.SubscribeUntilHeard({"bob"}, 10s) && bob.SubscribeUntilHeard({"alice"}, 10s))
        << alice.Out() << bob.Out();
  }
  void stopMembers() {
    alice.Stop();
    bob.Stop();
  }
  // Queues `s` for playing on `out`; false when the stream took none.
  static bool play(audio::AudioOutput& out, const Samples& s) {
    return out.Write(reinterpret_cast<const uint8_t*>(s.data()), s.size() * 2);
  }

  testsupport::TempDir dir;
  ServerProcess server;
  PulseTestBed bed;
  Samples aSpeech, bSpeech;
  std::string aMicSink, aMic, aOut, bMicSink, bMic, bOut;
  AudioMember alice, bob;
};

}  // namespace

TEST_F(AudioEndToEndTest, SpeechReachesTheOtherMemberThroughTheServer) {
  startMembers(true);
  Tape tape;
  ASSERT_TRUE(tape.Start(bOut + ".monitor"));
  audio::AudioOutput mouth;
  ASSERT_TRUE(mouth.Start(aMicSink));
  // Let both sides subscribe and the canceller settle on silence.
  ASSERT_TRUE(testsupport::waitUntil([&] { return tape.Size() >= 16000; }, 5s));
  const size_t playedAt = tape.Size();
  ASSERT_TRUE(play(mouth, aSpeech));
  const size_t end = playedAt + aSpeech.size() + 16000;
  ASSERT_TRUE(testsupport::waitUntil([&] { return tape.Size() >= end; }, 20s));
  const Samples heard = tape.Take();
  const size_t lag = Align(aSpeech, heard, playedAt, playedAt + 16000).first;
  const double correlation = Carried(aSpeech, heard, playedAt);
  const double delayMs = double(lag - playedAt) / 16.0;
  std::printf("mouth to ear %.0f ms, correlation %.2f\n", delayMs, correlation);
  EXPECT_LT(delayMs, 600.0);
  EXPECT_GT(correlation, 0.5);
}

TEST_F(AudioEndToEndTest, CancellerKeepsTheOtherMemberFromHearingItsOwnVoice) {
  // B talks for three rounds of its sentence; A joins in the last one. Once
  // with A's canceller, once without.
  struct Run {
    bool aec;
    double returned = 0;  // what B hears of itself at the end of its second round, dB
    double leak = 0;      // how well A's microphone carries what A's speakers played
    double kept = 0;      // how well B hears A's speech in the third round
  };
  Run runs[] = {{true}, {false}};
  for (Run& r : runs) {
    SCOPED_TRACE(r.aec ? "with cancellation" : "without cancellation");
    ASSERT_NO_FATAL_FAILURE(startMembers(r.aec));
    Tape tape, aEar, aMicTape;  // B's speakers, A's speakers, A's microphone
    ASSERT_TRUE(tape.Start(bOut + ".monitor"));
    ASSERT_TRUE(aEar.Start(aOut + ".monitor"));
    ASSERT_TRUE(aMicTape.Start(aMic));
    audio::AudioOutput bMouth, aMouth;
    ASSERT_TRUE(bMouth.Start(bMicSink));
    ASSERT_TRUE(aMouth.Start(aMicSink));
    ASSERT_TRUE(testsupport::waitUntil([&] { return tape.Size() >= 16000; }, 5s));
    const size_t start = tape.Size();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(play(bMouth, bSpeech));
    const size_t aStartsAt = start + 2 * bSpeech.size();
    ASSERT_TRUE(testsupport::waitUntil([&] { return tape.Size() >= aStartsAt; }, 20s));
    ASSERT_TRUE(play(aMouth, aSpeech));
    const size_t end = start + 3 * bSpeech.size() + 16000;
    ASSERT_TRUE(testsupport::waitUntil([&] { return tape.Size() >= end; }, 20s));
    const Samples heard = tape.Take(), ear = aEar.Take(), mic = aMicTape.Take();
    // The echo path is there before it is judged: while only B talks, A's
    // microphone hears what A's speakers play. The leak itself has no delay,
    // but the two tapes are two streams that each start when the server
    // gets to them: the match is looked for a second either way.
    const size_t from = start + 16000;
    ASSERT_GT(mic.size(), aStartsAt);
    ASSERT_GT(ear.size(), aStartsAt);
    const Samples played(ear.begin() + std::ptrdiff_t(from), ear.begin() + std::ptrdiff_t(aStartsAt));
    const auto [leakAt, leak] = Align(played, mic, from - 16000, from + 16000);
    r.leak = leak;
    EXPECT_GT(echotest::EnergyDb(mic, from, aStartsAt), -40.0);
    // The last two seconds of B's second round: only B talks, and the
    // canceller has had five seconds of it.
    r.returned = echotest::EnergyDb(heard, aStartsAt - 2 * 16000, aStartsAt);
    r.kept = Carried(aSpeech, heard, aStartsAt);
    std::printf(
        "%s: B hears itself at %.1f dB; the leak at %+.0f ms between the tapes, correlation %.2f; A's speech "
        "%.2f\n",
        r.aec ? "with cancellation" : "without cancellation", r.returned,
        (double(leakAt) - double(from)) / 16.0, r.leak, r.kept);
    stopMembers();
  }
  for (const Run& r : runs) EXPECT_GT(r.leak, 0.6) << (r.aec ? "with" : "without") << " cancellation";
  // Without the canceller B's voice comes back; with it, 15 dB lower at least.
  EXPECT_GT(runs[1].returned, -40.0);
  EXPECT_LE(runs[0].returned, runs[1].returned - 15.0);
  EXPECT_GT(runs[0].kept, 0.4);
}
