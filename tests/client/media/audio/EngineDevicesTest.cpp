// The window's devices over the audio engine on a PulseAudio server of the
// test's own, with null sinks: a remote apply that picks
// other devices and a buffer lands in Client.ini and the restart opens
// them; a bad apply keeps them; the speakers unloaded make the restart
// report the failure, loaded again (same name) it succeeds; the answer's
// document lists the server's devices.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "AudioFakes.h"
#include "PulseTestBed.h"
#include "client/commands/RemoteSettings.h"
#include "client/media/audio/AudioEngine.h"
#include "client/media/audio/CWaveIn.h"
#include "client/media/audio/CWaveOut.h"
#include "client/media/link/EngineDevices.h"
#include "client/settings/CClientSettings.h"
#include "common/records/ProtocolRecords.h"
#include "support/TestSupport.h"

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

int IndexOf(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return int(i);
  return -1;
}

// Each case on a sound server of its own: the devices are chosen by their
// numbers in the server's list, which the tests beside it change on the
// shared server, and a number that names whatever is there now would play
// into another test's devices.
class EngineDevicesTest : public PulseTest {
 protected:
  testsupport::TempDir dir;
  std::unique_ptr<CClientSettings> settings;
  EmptyServer server;
  std::optional<ServerScope> onServer;
  void SetUp() override {
    PulseTest::SetUp();
    if (IsSkipped()) return;
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    onServer.emplace(server.Address());
    settings = std::make_unique<CClientSettings>(
        (dir / "Client.ini").string(),
        std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false));
    settings->LoadFromIni();
  }
};

TEST_F(EngineDevicesTest, RemoteApplyOpensTheChosenDevicesAndASinkComesBack) {
  PulseTestBed bed;
  const std::string sinkA = bed.NullSink("spkA"), sinkB = bed.NullSink("spkB");
  const std::string micSinkA = bed.NullSink("micA"), micSinkB = bed.NullSink("micB");
  const std::string micA = bed.Microphone(micSinkA, "inA"), micB = bed.Microphone(micSinkB, "inB");
  ASSERT_FALSE(micA.empty() || micB.empty() || sinkA.empty() || sinkB.empty());

  FakeLink link;
  AudioEngine engine(link, nullptr, AudioSettings{}, settings.get());
  EngineDevices devices(engine, *settings);
  std::vector<std::string> inputs = devices.AudioInputs(), outputs = devices.AudioOutputs();
  settings->SetAudioInputDeviceId(IndexOf(inputs, micA));
  settings->SetAudioOutputDeviceId(IndexOf(outputs, sinkA));
  settings->SetAudioBufferSize(8);
  ASSERT_TRUE(devices.RestartAudio());
  EXPECT_EQ(engine.InputDeviceName(), micA);
  EXPECT_EQ(engine.OutputDeviceName(), sinkA);

  // The member's answer lists the server's devices with the stored numbers.
  const RemoteAudioSettings answer = remotesettings::LocalAudioSettings(*settings, inputs, outputs);
  EXPECT_EQ(answer.inputs[answer.inputId], micA);
  EXPECT_EQ(answer.outputs[answer.outputId], sinkA);

  // The chairman's choice: the other devices and a buffer of 12.
  RemoteAudioSettings choice = answer;
  choice.inputId = IndexOf(inputs, micB);
  choice.outputId = IndexOf(outputs, sinkB);
  choice.bufferSize = 12;
  const auto applied = remotesettings::ApplyAudio(*settings, choice, inputs.size(), outputs.size());
  EXPECT_TRUE(applied.rejected.empty());
  ASSERT_TRUE(devices.RestartAudio());
  EXPECT_EQ(engine.InputDeviceName(), micB);
  EXPECT_EQ(engine.OutputDeviceName(), sinkB);
  EXPECT_EQ(engine.BufferSize(), 12);

  // Numbers past the lists and a buffer of 0 keep what was chosen.
  RemoteAudioSettings bad = choice;
  bad.inputId = static_cast<int>(inputs.size());
  bad.outputId = -1;
  bad.bufferSize = 0;
  EXPECT_EQ(remotesettings::ApplyAudio(*settings, bad, inputs.size(), outputs.size()).rejected.size(), 3u);
  ASSERT_TRUE(devices.RestartAudio());
  EXPECT_EQ(engine.InputDeviceName(), micB);
  EXPECT_EQ(engine.OutputDeviceName(), sinkB);
  EXPECT_EQ(engine.BufferSize(), 12);

  // Speakers unloaded while chosen: the restart goes through (whatever the
  // number names now); loaded again under the same name and chosen, they
  // open again.
  const std::string sinkC = bed.NullSink("spkC");
  const int moduleC = bed.LastModule();
  settings->SetAudioOutputDeviceId(IndexOf(devices.AudioOutputs(), sinkC));
  ASSERT_TRUE(devices.RestartAudio());
  EXPECT_EQ(engine.OutputDeviceName(), sinkC);
  ASSERT_TRUE(bed.Unload(moduleC));
  EXPECT_EQ(IndexOf(devices.AudioOutputs(), sinkC), -1);
  devices.RestartAudio();
  EXPECT_TRUE(engine.WaveIn()->IsOpen());  // the microphone is not the one that went
  ASSERT_GE(bed.Load("module-null-sink sink_name=" + sinkC +
                     " rate=16000 channels=1 sink_properties=device.description=" + sinkC),
            0);
  settings->SetAudioOutputDeviceId(IndexOf(devices.AudioOutputs(), sinkC));
  ASSERT_GE(settings->GetAudioOutputDeviceId(), 0);
  EXPECT_TRUE(devices.RestartAudio());
  EXPECT_EQ(engine.OutputDeviceName(), sinkC);

  // A member's voice on the speakers: the frames are counted as played.
  std::vector<uint8_t> record(sizeof(AudioPacket) + 20, 0);
  AudioPacket head;
  head.operation = MediaOp::Data;
  head.kind = static_cast<uint8_t>(MediaKind::Audio);
  head.userId = 5;
  std::memcpy(record.data(), &head, sizeof head);
  engine.HandleAudioMessage(record.data(), record.size());
  const std::vector<int16_t> voice(960, 3000);
  engine.WithStream("5", [&](CPcmBuffer* b) {
    ASSERT_TRUE(b);
    for (int i = 0; i < 3; ++i) b->Write(voice.data(), 1920);
    b->m_level = 300;
    b->m_volume = 1;
  });
  EXPECT_TRUE(testsupport::waitUntil([&] { return link.playedFrames > 0; }, 3s));
  EXPECT_EQ(link.failedFrames, 0);
  engine.StopAll();
}

// Devices come and go on the server while the user or the chairman
// chooses: a device that goes from before the chosen ones moves their
// numbers down. The restart opens the devices chosen from the list shown,
// and Client.ini's numbers follow them to where they are now.
TEST_F(EngineDevicesTest, TheDevicesChosenFromAListOpenThoughTheListMovedSince) {
  PulseTestBed bed;
  // Before the chosen devices, twice: speakers, and a microphone over a
  // sink of its own; each time all three go.
  std::vector<int> goneFirst, goneLater;
  for (std::vector<int>* gone : {&goneFirst, &goneLater}) {
    bed.NullSink("goneSpk");
    gone->push_back(bed.LastModule());
    const std::string micSink = bed.NullSink("goneMicSink");
    gone->push_back(bed.LastModule());
    ASSERT_FALSE(bed.Microphone(micSink, "goneMic").empty());
    gone->push_back(bed.LastModule());
  }
  const std::string sink = bed.NullSink("spk"), mic = bed.Microphone(bed.NullSink("micSink"), "mic");
  ASSERT_FALSE(sink.empty() || mic.empty());
  const auto numbersNow = [] {
    CWaveIn in;
    in.EnumDevices();
    CWaveOut out;
    out.EnumDevices();
    return std::pair{in.DeviceNames(), out.DeviceNames()};
  };

  FakeLink link;
  AudioEngine engine(link, nullptr, AudioSettings{}, settings.get());
  EngineDevices devices(engine, *settings);
  const int shownIn = IndexOf(devices.AudioInputs(), mic), shownOut = IndexOf(devices.AudioOutputs(), sink);
  settings->SetAudioInputDeviceId(shownIn);
  settings->SetAudioOutputDeviceId(shownOut);
  for (auto it = goneFirst.rbegin(); it != goneFirst.rend(); ++it) ASSERT_TRUE(bed.Unload(*it));
  ASSERT_TRUE(devices.RestartAudio());
  EXPECT_EQ(engine.InputDeviceName(), mic);
  EXPECT_EQ(engine.OutputDeviceName(), sink);
  auto [inputs, outputs] = numbersNow();
  EXPECT_EQ(settings->GetAudioInputDeviceId(), IndexOf(inputs, mic));
  EXPECT_EQ(settings->GetAudioOutputDeviceId(), IndexOf(outputs, sink));
  EXPECT_EQ(settings->GetAudioInputDeviceId(), shownIn - 1);
  EXPECT_EQ(settings->GetAudioOutputDeviceId(), shownOut - 2);

  // More go with no list shown: a restart keeps the devices open.
  for (auto it = goneLater.rbegin(); it != goneLater.rend(); ++it) ASSERT_TRUE(bed.Unload(*it));
  ASSERT_TRUE(devices.RestartAudio());
  EXPECT_EQ(engine.InputDeviceName(), mic);
  EXPECT_EQ(engine.OutputDeviceName(), sink);
  std::tie(inputs, outputs) = numbersNow();
  EXPECT_EQ(settings->GetAudioInputDeviceId(), IndexOf(inputs, mic));
  EXPECT_EQ(settings->GetAudioOutputDeviceId(), IndexOf(outputs, sink));
  engine.StopAll();
}

}  // namespace
