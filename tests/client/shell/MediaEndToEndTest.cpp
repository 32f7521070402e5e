// The program's media between two running clients under Xvfb against a
// real DIZ in this test's network namespace: each client the program's
// start-up with its six-argument login in a child process of this binary
// (driven by line commands), its camera a lavfi colour of its own and its
// sound devices null devices on a PulseAudio of the test's own.
// Each client's video window shows the other's colour (read back from a
// grab of the window), and speech played into A's microphone is heard on
// B's speakers' monitor. The windows are grabbed under
// build/artifacts/client.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QImage>
#include <QSlider>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "ChildClient.h"
#include "PulseTestBed.h"
#include "audio/AudioDevices.h"
#include "audio/AudioOutput.h"
#include "capture/CaptureDevices.h"
#include "client/core/MeetingDispatcher.h"
#include "client/shell/CLocalVideoView.h"
#include "client/shell/CUserControlView.h"
#include "client/shell/CVideoConferenceApp.h"
#include "client/shell/ProgramMedia.h"
#include "common/util/CIniFile.h"
#include "render/VideoWidget.h"
#include "support/BuildPath.h"
#include "support/EchoSignals.h"
#include "support/ProtocolClient.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using testsupport::JoinFields;

namespace {

constexpr const char* kMemberPart = "--media-member";
constexpr int kViewWindow = 0;  // the first remote video pane

// ---------------------------------------------------------------------------
// The child: one client, its commands read from standard input.

class Driver {
 public:
  Driver(CVideoConferenceApp& app, ui::ScriptedPrompter&) : m_app(app) {}

 private:
  std::vector<std::string> run(const std::vector<std::string>& f) {
    if (auto common = MainWindowCommand(m_app, f)) return *common;
    const std::string& c = f[0];
    CVideoConferenceMainFrame* frame = m_app.MainFrame();
    if (!frame) return {"no window"};
    ConferenceCore& core = frame->Core();
    if (c == "camera" && f.size() == 2) return {frame->Media().SetCamera(f[1] == "1") ? "1" : "0"};
    if (c == "open" && f.size() == 2) {
      core.Dispatcher().OpenUserVideo(kViewWindow, f[1]);
      return {"ok"};
    }
    if (c == "listen" && f.size() == 2) {
      core.State().AddSubscription(Subscription::Audio, f[1]);
      return {core.SendAudioSubscribe(f[1], core.State().UserName()) ? "ok" : "not sent"};
    }
    if (c == "devices") {
      // The sound devices the engine opened, by the names it lists them under.
      AudioEngine* audio = frame->Media().Audio();
      if (!audio) return {"none"};
      return {audio->InputDeviceName(), audio->OutputDeviceName()};
    }
    if (c == "speakers-volume" && f.size() == 2) {
      // The member list's speaker slider, its controls opened afresh.
      CUserControlDlg* controls = frame->UserControlView() ? frame->UserControlView()->Dialog() : nullptr;
      if (!controls) return {"none"};
      controls->OpenMixerControls();
      controls->SpeakerSlider()->setValue(std::stoi(f[1]));
      return {"ok"};
    }
    if (c == "colour" || c == "local") {
      // The window's picture as the user sees it: its centre's colour.
      render::VideoWidget* picture = c == "colour"
                                         ? dynamic_cast<render::VideoWidget*>(frame->VideoWindow(kViewWindow))
                                         : frame->LocalVideoView()->Picture();
      if (!picture || picture->PaintedFrames() == 0) return {"none"};
      const QImage image = picture->grab().toImage();
      if (f.size() == 2) image.save(QString::fromStdString(f[1]));
      const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
      return {std::to_string(centre.red()), std::to_string(centre.green()), std::to_string(centre.blue())};
    }
    return {"unknown"};
  }

  CVideoConferenceApp& m_app;
  LineCommands m_commands{[this](const std::vector<std::string>& f) { return run(f); }};
};

// ---------------------------------------------------------------------------
// The test.

struct Client : ChildClient {
  // Asks until the reply is a colour for which `done` holds; the last reply.
  std::vector<std::string> ColourUntil(const std::vector<std::string>& command,
                                       const std::function<bool(int, int, int)>& done,
                                       std::chrono::milliseconds timeout = 30s) {
    return Until(
        command,
        [&](const std::vector<std::string>& r) {
          return r.size() == 3 && done(std::stoi(r[0]), std::stoi(r[1]), std::stoi(r[2]));
        },
        timeout);
  }
};

// The position of `name` among the sound server's devices of `kind`; -1
// when it has none of that name.
int DeviceIndex(audio::DeviceKind kind, const std::string& name) {
  std::vector<audio::DeviceInfo> devices;
  audio::ListDevices(kind, devices);
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Red(int r, int g, int b) { return r > 180 && g < 80 && b < 80; }
bool Blue(int r, int g, int b) { return b > 180 && r < 80 && g < 80; }

class MediaEndToEnd : public audiotest::PulseTest {
 protected:
  void SetUp() override {
    audiotest::PulseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(
        StartRoomServer(server.path(), diz, {{"alice", "a1", 1, 1}, {"bob", "b1", 0, 1}}));
    if (IsSkipped()) return;
    alice.name = "alice";
    bob.name = "bob";
    std::filesystem::create_directories(ARTIFACT_DIR);
    // The clients' Client.ini name their devices by their numbers in the
    // sound server's list, which the tests beside this one change on the
    // shared server: the devices are on a server of this test's own.
    std::string why;
    ASSERT_TRUE(sound.Start(&why)) << why;
    onSound.emplace(sound.Address());
    // A sink listed before the clients' devices, to go while they run.
    ASSERT_FALSE(bed.NullSink("spare").empty());
    spareModule = bed.LastModule();
    aMicSink = bed.NullSink("amic");
    aMic = bed.Microphone(aMicSink, "amicsrc");
    aOut = bed.NullSink("aout");
    bMic = bed.Microphone(bed.NullSink("bmic"), "bmicsrc");
    bOut = bed.NullSink("bout");
    ASSERT_FALSE(aMic.empty() || aOut.empty() || bMic.empty() || bOut.empty());
  }
  void TearDown() override {
    for (Client* c : {&alice, &bob})
      if (c->process.Running()) {
        c->One({"quit"});
        c->process.WaitExit(20s);
      }
  }

  // The client's program folder: its camera the lavfi `colour`, its sound
  // the devices named.
  void Start(Client& c, const std::string& password, bool chairman, const std::string& colour,
             const std::string& mic, const std::string& speakers) {
    c.home = clients.path() / c.name;
    std::filesystem::create_directories(c.home);
    const std::string camera = "color=c=" + colour;
    ::setenv(capture::kTestCameraVariable, camera.c_str(), 1);
    const CIniFile ini((c.home / "Client.ini").string());
    ini.WriteString("Client", "isMultiExe", "1", true);
    ini.WriteInt("Client", "videodeviceID", static_cast<int>(capture::ListDevices().size()));
    const int in = DeviceIndex(audio::DeviceKind::Source, mic),
              out = DeviceIndex(audio::DeviceKind::Sink, speakers);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    ini.WriteInt("Client", "audioInputdeviceID", in);
    ini.WriteInt("Client", "audioOutputdeviceID", out);
    ASSERT_TRUE(c.process.Start(
        {kMemberPart, c.home.string(), "127.0.0.1", c.name, password, chairman ? "1" : "0", "1"},
        c.home / "stderr.txt"));
    ::unsetenv(capture::kTestCameraVariable);
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.One({"ready"}) == "1"; }, 60s)) << c.Log();
    // The engine opens the devices the settings name once the meeting is entered.
    const auto opened = c.Until({"devices"}, [](const std::vector<std::string>& r) { return r.size() == 2; });
    EXPECT_EQ(JoinFields(opened), JoinFields({mic, speakers})) << c.name << "'s sound devices";
  }
  static std::string Artifact(const std::string& file) {
    return (std::filesystem::path(ARTIFACT_DIR) / file).string();
  }

  testsupport::TempDir server, clients;
  testclient::ServerProcess diz;
  audiotest::EmptyServer sound;
  std::optional<audiotest::ServerScope> onSound;
  audiotest::PulseTestBed bed;
  std::string aMicSink, aMic, aOut, bMic, bOut;
  int spareModule = -1;
  Client alice, bob;
};

TEST_F(MediaEndToEnd, EachSeesTheOthersCameraAndBHearsA) {
  ASSERT_NO_FATAL_FAILURE(Start(alice, "a1", true, "red", aMic, aOut));
  ASSERT_NO_FATAL_FAILURE(Start(bob, "b1", false, "blue", bMic, bOut));
  ASSERT_EQ(alice.One({"camera", "1"}), "1") << alice.Log();
  ASSERT_EQ(bob.One({"camera", "1"}), "1") << bob.Log();
  EXPECT_EQ(alice.One({"open", "bob"}), "ok");
  EXPECT_EQ(bob.One({"open", "alice"}), "ok");
  EXPECT_EQ(bob.One({"listen", "alice"}), "ok");

  const auto atAlice = alice.ColourUntil({"colour", Artifact("media-alice-sees-bob.png")}, Blue);
  EXPECT_TRUE(atAlice.size() == 3 &&
              Blue(std::stoi(atAlice[0]), std::stoi(atAlice[1]), std::stoi(atAlice[2])))
      << JoinFields(atAlice) << alice.Log();
  const auto atBob = bob.ColourUntil({"colour", Artifact("media-bob-sees-alice.png")}, Red);
  EXPECT_TRUE(atBob.size() == 3 && Red(std::stoi(atBob[0]), std::stoi(atBob[1]), std::stoi(atBob[2])))
      << JoinFields(atBob) << bob.Log();
  const auto own = alice.ColourUntil({"local", Artifact("media-alice-own-camera.png")}, Red);
  EXPECT_TRUE(own.size() == 3 && Red(std::stoi(own[0]), std::stoi(own[1]), std::stoi(own[2])))
      << "the own camera in the local pane: " << JoinFields(own);
  EXPECT_EQ(alice.One({"grab", Artifact("media-alice-window.png")}), "1");
  EXPECT_EQ(bob.One({"grab", Artifact("media-bob-window.png")}), "1");

  // Speech into A's microphone comes out of B's speakers.
  echotest::SignalMaker maker(clients.path());
  echotest::Samples speech;
  ASSERT_TRUE(maker.Speech("en", "Seven green boats sail past the quiet harbour wall before noon.", speech))
      << maker.Error();
  speech = echotest::Normalised(speech, 0.5);
  audiotest::Tape ear;
  ASSERT_TRUE(ear.Start(bOut + ".monitor"));
  audio::AudioOutput mouth;
  ASSERT_TRUE(mouth.Start(aMicSink));
  ASSERT_TRUE(testsupport::waitUntil([&] { return ear.Size() >= 16000; }, 5s));
  const size_t playedAt = ear.Size();
  ASSERT_TRUE(mouth.Write(reinterpret_cast<const uint8_t*>(speech.data()), speech.size() * 2));
  const size_t end = playedAt + speech.size() + 16000;
  ASSERT_TRUE(testsupport::waitUntil([&] { return ear.Size() >= end; }, 20s));
  const echotest::Samples heard = ear.Take();
  const double before = echotest::EnergyDb(heard, 0, playedAt);
  const double during = echotest::EnergyDb(heard, playedAt, end);
  std::printf("B's speakers: %.1f dB before the speech, %.1f dB while it plays\n", before, during);
  EXPECT_GT(during, -40.0) << bob.Log();
  EXPECT_GT(during - before, 20.0);

  // A device listed before B's goes: B's speaker slider still sets the
  // speakers B plays on, not the device at their old number.
  ASSERT_TRUE(bed.Unload(spareModule));
  ASSERT_EQ(bob.One({"speakers-volume", std::to_string(0xFFFE / 4)}), "ok");
  const std::string volume = audiotest::Run("pactl get-sink-volume " + bOut);
  const size_t mono = volume.find("mono:");
  ASSERT_NE(mono, std::string::npos) << volume;
  const long level = std::strtol(volume.c_str() + mono + 5, nullptr, 10);
  EXPECT_NEAR(level, 0x10000 / 4, 8) << volume;
}

}  // namespace

int main(int argc, char** argv) { return MemberTestMain<Driver>(argc, argv, kMemberPart); }
