// Speech end to end: a real DIZ in this test's network namespace and two
// members in processes of their own with the client's audio engine. Speech
// played into A's microphone goes capture -> echo processing -> opus -> DIZ
// -> B's decode, mix and playback, and is recorded from B's speakers'
// monitor. With B's voice leaking from A's speakers into A's microphone (a
// delayed, attenuated loopback), A's echo canceller keeps B from hearing
// itself; without it, B does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "PulseTestBed.h"
#include "audio/AudioInput.h"
#include "audio/AudioOutput.h"
#include "server/support/ServerProcess.h"
#include "support/EchoSignals.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace audiotest;
using namespace std::chrono_literals;
using echotest::Samples;

namespace {

pid_t StartMember(const std::vector<std::string>& args, const std::filesystem::path& output) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) ::dup2(fd, 1), ::dup2(fd, 2);
  std::vector<std::string> all = {AUDIO_MEMBER_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// What a source records, from the moment of Start, as one sample stream.
class Tape {
 public:
  bool Start(const std::string& source) {
    return m_in.Start(source, [this](const uint8_t* b, size_t n) {
      std::lock_guard lock(m_lock);
      const auto* s = reinterpret_cast<const int16_t*>(b);
      m_samples.insert(m_samples.end(), s, s + n / 2);
    });
  }
  size_t Size() {
    std::lock_guard lock(m_lock);
    return m_samples.size();
  }
  Samples Take() {
    m_in.Stop();
    std::lock_guard lock(m_lock);
    return m_samples;
  }

 private:
  audio::AudioInput m_in;
  std::mutex m_lock;
  Samples m_samples;
};

// The lag (in samples) at which `recorded` best matches `clean`, searched
// coarsely on a 4:1 decimation and then to the sample; the correlation there.
std::pair<size_t, double> Align(const Samples& clean, const Samples& recorded, size_t from, size_t to) {
  auto decimate = [](const Samples& s) {
    std::vector<double> d(s.size() / 4);
    for (size_t i = 0; i < d.size(); ++i)
      d[i] = double(s[4 * i]) + s[4 * i + 1] + s[4 * i + 2] + s[4 * i + 3];
    return d;
  };
  const auto c = decimate(clean), r = decimate(recorded);
  auto corr = [](const std::vector<double>& a, const std::vector<double>& b, size_t lag) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size() && i + lag < b.size(); ++i) {
      ab += a[i] * b[i + lag];
      aa += a[i] * a[i];
      bb += b[i + lag] * b[i + lag];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
  };
  size_t best = from / 4;
  double bestC = -1;
  for (size_t lag = from / 4; lag < to / 4 && lag < r.size(); ++lag) {
    const double v = corr(c, r, lag);
    if (v > bestC) bestC = v, best = lag;
  }
  return {best * 4, bestC};
}

class AudioEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!ServerAvailable(&why)) {
      if (std::getenv("CI")) FAIL() << why;
      GTEST_SKIP() << why;
    }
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
    aOut = bed.NullSink("aout");
    bMicSink = bed.NullSink("bmic");
    bMic = bed.Microphone(bMicSink, "bmicsrc");
    bOut = bed.NullSink("bout");
    ASSERT_FALSE(aMic.empty() || aOut.empty() || bMic.empty() || bOut.empty());
  }
  void TearDown() override { stopMembers(); }

  void startMembers(bool aec) {
    bPid = StartMember({"bob", "b1", "1", "alice", bMic, bOut}, dir / "bob.txt");
    aPid = StartMember(aec ? std::vector<std::string>{"alice", "a1", "1", "bob", aMic, aOut}
                           : std::vector<std::string>{"alice", "a1", "1", "bob", aMic, aOut, "--no-aec"},
                       dir / "alice.txt");
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
          return testsupport::readFile(dir / "alice.txt").find("ready") != std::string::npos &&
                 testsupport::readFile(dir / "bob.txt").find("ready") != std::string::npos;
        },
        20s))
        << testsupport::readFile(dir / "alice.txt") << testsupport::readFile(dir / "bob.txt");
    EXPECT_NE(testsupport::readFile(dir / "alice.txt").find("echobox"), std::string::npos);
  }
  void stopMembers() {
    for (pid_t* p : {&aPid, &bPid})
      if (*p > 0) {
        ::kill(*p, SIGTERM);
        if (!testsupport::waitUntil([&] { return ::waitpid(*p, nullptr, WNOHANG) == *p; }, 5s)) {
          ::kill(*p, SIGKILL);
          ::waitpid(*p, nullptr, 0);
        }
        *p = -1;
      }
  }
  // Plays `s` into `sink` and waits until it has been played.
  static void play(audio::AudioOutput& out, const Samples& s) {
    out.Write(reinterpret_cast<const uint8_t*>(s.data()), s.size() * 2);
  }

  testsupport::TempDir dir;
  ServerProcess server;
  PulseTestBed bed;
  Samples aSpeech, bSpeech;
  std::string aMicSink, aMic, aOut, bMicSink, bMic, bOut;
  pid_t aPid = -1, bPid = -1;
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
  play(mouth, aSpeech);
  const size_t end = playedAt + aSpeech.size() + 16000;
  ASSERT_TRUE(testsupport::waitUntil([&] { return tape.Size() >= end; }, 20s));
  const Samples heard = tape.Take();
  const auto [lag, correlation] = Align(aSpeech, heard, playedAt, playedAt + 16000);
  const double delayMs = double(lag - playedAt) / 16.0;
  std::printf("mouth to ear %.0f ms, correlation %.2f\n", delayMs, correlation);
  EXPECT_LT(delayMs, 600.0);
  EXPECT_GT(correlation, 0.5);
}

TEST_F(AudioEndToEndTest, CancellerKeepsTheOtherMemberFromHearingItsOwnVoice) {
  // B's voice played at A leaks back into A's microphone, 40 ms later and
  // 6 dB lower, as from a loudspeaker beside the microphone.
  ASSERT_GE(bed.Loopback(aOut + ".monitor", aMicSink, 40, 0.5), 0);
  double returned[2] = {0, 0}, kept = 0;
  for (int run = 0; run < 2; ++run) {
    const bool aec = run == 0;
    startMembers(aec);
    Tape tape, aEar, aMicTape;  // B's speakers, A's speakers, A's microphone
    ASSERT_TRUE(tape.Start(bOut + ".monitor"));
    ASSERT_TRUE(aEar.Start(aOut + ".monitor"));
    ASSERT_TRUE(aMicTape.Start(aMic));
    audio::AudioOutput bMouth, aMouth;
    ASSERT_TRUE(bMouth.Start(bMicSink));
    ASSERT_TRUE(aMouth.Start(aMicSink));
    ASSERT_TRUE(testsupport::waitUntil([&] { return tape.Size() >= 16000; }, 5s));
    // B talks for three rounds of its sentence; A joins in the last one.
    const size_t start = tape.Size();
    for (int i = 0; i < 3; ++i) play(bMouth, bSpeech);
    const size_t aStartsAt = start + 2 * bSpeech.size();
    ASSERT_TRUE(testsupport::waitUntil([&] { return tape.Size() >= aStartsAt; }, 20s));
    play(aMouth, aSpeech);
    const size_t end = start + 3 * bSpeech.size() + 16000;
    ASSERT_TRUE(testsupport::waitUntil([&] { return tape.Size() >= end; }, 20s));
    const Samples heard = tape.Take();
    // After convergence (the second round), only B speaks: what B hears is its own voice.
    returned[run] = echotest::EnergyDb(heard, start + bSpeech.size(), aStartsAt);
    // The echo path is there: A hears B, and A's microphone hears it again.
    const Samples ear = aEar.Take(), mic = aMicTape.Take();
    EXPECT_GT(echotest::EnergyDb(ear, 16000, ear.size()), -40.0);
    EXPECT_GT(echotest::EnergyDb(mic, 16000, mic.size()), -40.0);
    if (aec) kept = Align(aSpeech, heard, aStartsAt, aStartsAt + 16000).second;
    stopMembers();
  }
  std::printf("own voice returned: %.1f dB with cancellation, %.1f dB without; A's speech kept %.2f\n",
              returned[0], returned[1], kept);
  EXPECT_LE(returned[0], returned[1] - 15.0);
  EXPECT_GT(kept, 0.4);
}
