// A member with the client's audio engine, in a process of its own (the
// echo processor is process-wide: one member per process): logs in, opens
// its audio connection, subscribes to PEER (again every 200 ms until its
// first record came), and runs the engine on MIC and SPEAKERS (the sound
// server's names). Prints "ready" once the devices started, and runs until
// SIGTERM.
//   audio_test_member NAME PASSWORD ROOM PEER MIC SPEAKERS [--no-aec]
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "audio/AudioDevices.h"
#include "client/media/audio/AudioEngine.h"
#include "relay/RelayClients.h"

using namespace relaytest;

namespace {

std::atomic<bool> g_stop{false};

class Link : public AudioCoreLink {
 public:
  Link(ProtocolClient& audio, int userId) : m_audio(audio), m_userId(userId) {}
  void SendAudioData(const uint8_t* payload, int length, int value) override {
    if (!payload || length <= 0 || length > int(kMaxAudioFrame)) return;
    AudioPacket head;
    head.operation = MediaOp::Data;
    head.kind = static_cast<uint8_t>(MediaKind::Audio);
    head.userId = m_userId;
    head.codingMode = value;
    std::vector<uint8_t> r(sizeof head + size_t(length));
    std::memcpy(r.data(), &head, sizeof head);
    std::memcpy(r.data() + sizeof head, payload, size_t(length));
    m_audio.Send(r.data(), r.size());
  }

 private:
  ProtocolClient& m_audio;
  int m_userId;
};

int indexOf(audio::DeviceKind kind, const std::string& name) {
  std::vector<audio::DeviceInfo> devices;
  audio::ListDevices(kind, devices);
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].name == name) return int(i);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fputs("usage: audio_test_member NAME PASSWORD ROOM PEER MIC SPEAKERS [--no-aec]\n", stderr);
    return 2;
  }
  ::signal(SIGTERM, [](int) { g_stop = true; });
  const std::string name = argv[1], peer = argv[4];
  testclient::Member m = testclient::JoinAsMember(name, argv[2], argv[3]);
  if (!m.control) return 1;
  auto assigned = m.control->WaitType(ControlType::AssignUserId);
  if (!assigned) return 1;
  const int userId = std::atoi(testclient::TextOf(*assigned).c_str());
  auto audio = MediaConnection(name, kAudioPort, MediaKind::Audio);
  if (!audio) return 1;

  AudioSettings settings;
  settings.inputDevice = indexOf(audio::DeviceKind::Source, argv[5]);
  settings.outputDevice = indexOf(audio::DeviceKind::Sink, argv[6]);
  settings.aec = !(argc > 7 && std::string(argv[7]) == "--no-aec");
  if (settings.inputDevice < 0 || settings.outputDevice < 0) return 3;
  Link link(*audio, userId);
  AudioEngine engine(link, nullptr, settings);
  engine.SetOwnUserId(userId);
  engine.SetOwnUserName(name);
  engine.StartDevices();
  if (!engine.WaveIn() || !engine.WaveIn()->IsOpen() || !engine.WaveOut() || !engine.WaveOut()->IsOpen())
    return 4;
  std::printf("ready %d %s\n", userId, engine.Opus().EchoboxLoaded() ? "echobox" : "plain");
  std::fflush(stdout);

  auto subscribe = MediaRecord(MediaOp::Subscribe, MediaKind::Audio, peer);
  bool heard = false;
  auto lastAsk = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  while (!g_stop && audio->IsOpen()) {
    if (!heard && std::chrono::steady_clock::now() - lastAsk > std::chrono::milliseconds(200)) {
      audio->Send(subscribe.data(), subscribe.size());
      lastAsk = std::chrono::steady_clock::now();
    }
    auto r = audio->Next(std::chrono::milliseconds(50));
    if (!r) continue;
    heard = heard || IsData(*r, MediaKind::Audio);
    engine.HandleAudioMessage(r->data(), r->size());
  }
  engine.StopAll();
  return 0;
}
