// A member with the client's audio engine, in a process of its own (the
// echo processor is process-wide: one member per process): logs in, opens
// its audio connection, subscribes to each of PEERS (a comma-separated
// list, "-" for none; again every 200 ms until records of as many senders
// came), and runs
// the engine on MIC and SPEAKERS (the sound server's names). Prints "ready"
// once the devices started, and runs until SIGTERM. --no-aec: without the
// echo canceller; --listen-only: the microphone is not opened (as when the
// microphone right is withdrawn).
//   audio_test_member NAME PASSWORD ROOM PEERS MIC SPEAKERS [--no-aec] [--listen-only]
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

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
    std::fputs("usage: audio_test_member NAME PASSWORD ROOM PEERS MIC SPEAKERS [--no-aec] [--listen-only]\n",
               stderr);
    return 2;
  }
  ::signal(SIGTERM, [](int) { g_stop = true; });
  const std::string name = argv[1];
  std::vector<std::string> peers;
  for (size_t at = 0, comma; at <= std::strlen(argv[4]); at = comma + 1) {
    comma = std::string(argv[4]).find(',', at);
    if (comma == std::string::npos) comma = std::strlen(argv[4]);
    if (comma > at && std::string(argv[4] + at, comma - at) != "-")
      peers.emplace_back(argv[4] + at, comma - at);
  }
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
  bool listenOnly = false;
  for (int i = 7; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-aec") settings.aec = false;
    if (std::string(argv[i]) == "--listen-only") listenOnly = true;
  }
  if (settings.inputDevice < 0 || settings.outputDevice < 0) return 3;
  Link link(*audio, userId);
  AudioEngine engine(link, nullptr, settings);
  engine.SetOwnUserId(userId);
  engine.SetOwnUserName(name);
  engine.StartDevices(!listenOnly);
  if (!engine.WaveIn() || (!listenOnly && !engine.WaveIn()->IsOpen()) || !engine.WaveOut() ||
      !engine.WaveOut()->IsOpen())
    return 4;
  std::printf("ready %d %s\n", userId, engine.Opus().EchoboxLoaded() ? "echobox" : "plain");
  std::fflush(stdout);

  std::set<int32_t> senders;  // the numbers of the senders heard
  auto lastAsk = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  while (!g_stop && audio->IsOpen()) {
    if (senders.size() < peers.size() &&
        std::chrono::steady_clock::now() - lastAsk > std::chrono::milliseconds(200)) {
      for (const auto& peer : peers) {
        const auto subscribe = MediaRecord(MediaOp::Subscribe, MediaKind::Audio, peer);
        audio->Send(subscribe.data(), subscribe.size());
      }
      lastAsk = std::chrono::steady_clock::now();
    }
    auto r = audio->Next(std::chrono::milliseconds(50));
    if (!r) continue;
    AudioPacket head;
    std::span<const uint8_t> packet;
    if (IsData(*r, MediaKind::Audio) && ParseAudio(r->data(), r->size(), head, packet))
      senders.insert(head.userId);
    engine.HandleAudioMessage(r->data(), r->size());
  }
  engine.StopAll();
  return 0;
}
