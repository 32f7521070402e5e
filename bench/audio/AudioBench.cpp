// The client's audio against a plain pipeline of the same 60 ms blocks.
//
// Client: two members, each a tandora-probe with the client's audio engine
// on its conference core, and a real DIZ in a network namespace of this
// run's own; tone
// bursts go into the sender's microphone and are found again at the
// receiver's speakers: capture -> echo processing -> opus -> DIZ -> decode,
// mix and paced playback. Plain: libpulse capture -> libopus with the same
// settings -> UDP on loopback -> decode -> playback, in two processes of
// this program. Both run on a private sound server whose microphones are
// null sinks' monitors. Then CPU per stream: the sender, and a receiver of
// 1, 4 and 9 streams (the streams beyond the first replay opus packets of
// speech at the same pace), and libopus called directly for the codec's
// cost per frame. Prints the ratios; the aims are within 1.2x of the plain
// pipeline and at most 150 ms mouth to ear. Needs root.
//   audio_bench [--bursts N] [--seconds S]
//   audio_bench plain-send SOURCE PORT     (the plain sender)
//   audio_bench plain-receive SINK PORT    (the plain receiver)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <opus/opus.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioMember.h"
#include "PulseTestBed.h"
#include "SpeechBursts.h"
#include "audio/AudioOutput.h"
#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "support/BuildPath.h"
#include "support/EchoSignals.h"
#include "support/RelayClients.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using namespace testclient;
using Samples = std::vector<int16_t>;

namespace {

constexpr int kRate = 16000;
constexpr int kFrame = 960;  // 60 ms
constexpr size_t kBlockBytes = 2 * kFrame;
constexpr uint16_t kPlainPort = 47310;
constexpr int kBurstPeriod = 8000;  // 500 ms between burst starts
std::atomic<bool> g_stop{false};

// The client's voice encoder settings (the client's codec wrapper).
OpusEncoder* MakeEncoder() {
  int error = 0;
  OpusEncoder* e = opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, &error);
  if (!e) return nullptr;
  opus_encoder_ctl(e, OPUS_SET_COMPLEXITY(9));
  opus_encoder_ctl(e, OPUS_SET_PACKET_LOSS_PERC(6));
  opus_encoder_ctl(e, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
  opus_encoder_ctl(e, OPUS_SET_VBR(1));
  opus_encoder_ctl(e, OPUS_SET_VBR_CONSTRAINT(1));
  opus_encoder_ctl(e, OPUS_SET_DTX(1));
  return e;
}

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// --- The plain pipeline's two processes. Datagrams: one byte of stream
// number, then the opus packet.

int PlainSend(const std::string& source, uint16_t port) {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);
  attr.fragsize = kBlockBytes;
  int error = 0;
  pa_simple* in = pa_simple_new(nullptr, "plain sender", PA_STREAM_RECORD, source.c_str(), "microphone",
                                &spec, nullptr, &attr, &error);
  OpusEncoder* enc = MakeEncoder();
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (!in || !enc || fd < 0) return 1;
  const sockaddr_in to = loopback(port);
  std::printf("ready\n");
  std::fflush(stdout);
  int16_t pcm[kFrame];
  uint8_t datagram[1 + 1000];
  while (!g_stop && pa_simple_read(in, pcm, sizeof pcm, &error) == 0) {
    const int n = opus_encode(enc, pcm, kFrame, datagram + 1, 1000);
    if (n <= 0) continue;
    datagram[0] = 0;
    ::sendto(fd, datagram, size_t(n) + 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  opus_encoder_destroy(enc);
  pa_simple_free(in);
  return 0;
}

int PlainReceive(const std::string& sink, uint16_t port) {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);
  // The client's playback buffer: two blocks in the server, playing from one.
  attr.tlength = 2 * kBlockBytes;
  attr.prebuf = kBlockBytes;
  attr.minreq = kBlockBytes / 4;
  int error = 0;
  pa_simple* out = pa_simple_new(nullptr, "plain receiver", PA_STREAM_PLAYBACK, sink.c_str(), "playback",
                                 &spec, nullptr, &attr, &error);
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in at = loopback(port);
  if (!out || fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) return 1;
  timeval wait{0, 200000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::printf("ready\n");
  std::fflush(stdout);
  // Each stream's decoder and its latest frame; stream 0's frames are
  // played with the others' latest added.
  std::map<int, std::pair<OpusDecoder*, std::vector<int16_t>>> streams;
  uint8_t datagram[1 + 1500];
  while (!g_stop) {
    const ssize_t n = ::recv(fd, datagram, sizeof datagram, 0);
    if (n < 2) continue;
    auto& [dec, frame] = streams[datagram[0]];
    if (!dec) dec = opus_decoder_create(kRate, 1, &error), frame.assign(kFrame, 0);
    if (opus_decode(dec, datagram + 1, int(n - 1), frame.data(), kFrame, 0) != kFrame) continue;
    if (datagram[0] != 0) continue;
    int16_t mix[kFrame];
    for (int i = 0; i < kFrame; ++i) {
      int v = 0;
      for (auto& [id, s] : streams) v += s.second[size_t(i)];
      mix[i] = int16_t(std::clamp(v, -32768, 32767));
    }
    pa_simple_write(out, mix, sizeof mix, &error);
  }
  for (auto& [id, s] : streams) opus_decoder_destroy(s.first);
  pa_simple_free(out);
  return 0;
}

// --- Measuring.

// Mouth-to-ear delays in ms: each burst at the microphone matched with the
// first at the ear within 450 ms.
std::vector<double> Delays(const Samples& mic, const Samples& ear) {
  const std::vector<size_t> a = speechbursts::Onsets(mic), b = speechbursts::Onsets(ear);
  std::vector<double> out;
  for (size_t m : a) {
    auto it = std::lower_bound(b.begin(), b.end(), m);
    if (it != b.end() && *it < m + 450 * 16) out.push_back(double(*it - m) / 16.0);
  }
  std::sort(out.begin(), out.end());
  return out;
}

using speechbursts::Percentile;

Samples Bursts(int count, const Samples& speech) { return speechbursts::Bursts(count, speech, kBurstPeriod); }

// Opus packets of speech with the client's settings, for the replayed streams.
std::vector<std::vector<uint8_t>> SpeechPackets(const Samples& speech) {
  std::vector<std::vector<uint8_t>> out;
  OpusEncoder* enc = MakeEncoder();
  uint8_t packet[1000];
  for (size_t at = 0; at + kFrame <= speech.size(); at += kFrame) {
    const int n = opus_encode(enc, speech.data() + at, kFrame, packet, sizeof packet);
    if (n > 0) out.emplace_back(packet, packet + n);
  }
  opus_encoder_destroy(enc);
  return out;
}

// Sends the packets in turn every 60 ms until stopped.
class Replay {
 public:
  using SendFn = std::function<void(const std::vector<uint8_t>&)>;
  Replay(const std::vector<std::vector<uint8_t>>& packets, SendFn send)
      : m_thread([this, &packets, send] {
          auto next = std::chrono::steady_clock::now();
          for (size_t i = 0; !m_stop; ++i) {
            send(packets[i % packets.size()]);
            next += 60ms;
            std::this_thread::sleep_until(next);
          }
        }) {}
  ~Replay() {
    m_stop = true;
    m_thread.join();
  }

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

struct Pipeline {
  std::vector<double> delays;  // ms, sorted
  double senderCpu = 0;        // share of one core
  std::map<int, double> receiverCpuPerStream;
  // A member without audio beside, in the same window: the conference
  // core's own share, by stream count.
  std::map<int, double> idleCpu;
};

void StopProcess(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (!testsupport::waitUntil([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 5s)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

bool WaitReady(const std::filesystem::path& output) {
  return testsupport::waitUntil(
      [&] { return testsupport::readFile(output).find("ready") != std::string::npos; }, 20s, 20ms);
}

// The sound server's devices of the run. The sender's microphone and the
// receiver's speakers are the two channels of one "scope" sink, so that one
// stereo recording of its monitor holds both on one clock: left what the
// sender's microphone hears, right what the receiver plays.
struct Devices {
  std::string scope, mouth, aMic, aOut, bMic, bOut;
  bool Make(audiotest::PulseTestBed& bed) {
    scope = bed.NullSink("scope", kRate, 2);
    auto channelSink = [&](const char* tag, const char* channel) {
      const std::string name = bed.UniqueName(tag);
      return bed.Load("module-remap-sink sink_name=" + name + " master=" + scope +
                      " channels=1 channel_map=mono remix=no master_channel_map=" + channel +
                      " sink_properties=device.description=" + name) < 0
                 ? std::string()
                 : name;
    };
    mouth = channelSink("mouth", "front-left");
    bOut = channelSink("bout", "front-right");
    aMic = bed.UniqueName("amic");
    if (bed.Load("module-remap-source source_name=" + aMic + " master=" + scope +
                 ".monitor channels=1 channel_map=mono remix=no master_channel_map=front-left" +
                 " source_properties=device.description=" + aMic) < 0)
      aMic.clear();
    aOut = bed.NullSink("aout");
    const std::string bMicSink = bed.NullSink("bmic");
    bMic = bed.Microphone(bMicSink, "bmicsrc");
    return !scope.empty() && !mouth.empty() && !bOut.empty() && !aMic.empty() && !aOut.empty() &&
           !bMic.empty();
  }
};

// Plays `count` bursts into the sender's microphone while the scope
// records; the delays found.
std::vector<double> MeasureDelays(const Devices& d, int count, const Samples& speech) {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);
  attr.fragsize = kBlockBytes;
  int error = 0;
  pa_simple* in = pa_simple_new(nullptr, "audio bench", PA_STREAM_RECORD, (d.scope + ".monitor").c_str(),
                                "scope", &spec, nullptr, &attr, &error);
  audio::AudioOutput mouth;
  if (!in || !mouth.Start(d.mouth)) {
    if (in) pa_simple_free(in);
    return {};
  }
  const Samples bursts = Bursts(count, speech);
  mouth.Write(reinterpret_cast<const uint8_t*>(bursts.data()), bursts.size() * 2);
  Samples left, right;
  int16_t block[2 * kFrame];
  while (left.size() < bursts.size() + kRate && pa_simple_read(in, block, sizeof block, &error) == 0)
    for (int i = 0; i < kFrame; ++i) left.push_back(block[2 * i]), right.push_back(block[2 * i + 1]);
  pa_simple_free(in);
  return Delays(left, right);
}

// CPU share of one core of `pid` over `seconds`.
// CPU shares of one core of several processes over the same `seconds`.
std::vector<double> CpuShares(const std::vector<pid_t>& pids, double seconds) {
  std::vector<double> c0;
  for (pid_t pid : pids) c0.push_back(testsupport::processCpuSeconds(pid));
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::vector<double> out;
  for (size_t i = 0; i < pids.size(); ++i)
    out.push_back((testsupport::processCpuSeconds(pids[i]) - c0[i]) / wall);
  return out;
}

double CpuShare(pid_t pid, double seconds) { return CpuShares({pid}, seconds)[0]; }

// Keeps the sender's microphone busy with bursts while CPU is measured.
class MouthLoop {
 public:
  MouthLoop(const Devices& d, const Samples& speech) {
    const std::string& sink = d.mouth;
    if (m_out.Start(sink)) {
      const Samples b = Bursts(60, speech);
      m_out.Write(reinterpret_cast<const uint8_t*>(b.data()), b.size() * 2);
    }
  }

 private:
  audio::AudioOutput m_out;
};

const int kStreamCounts[] = {1, 4, 9};

Pipeline RunClient(const std::filesystem::path& dir, const Devices& d, const Samples& voice,
                   const std::vector<std::vector<uint8_t>>& speech, int bursts, double seconds) {
  Pipeline p;
  // The conference core's own cost (its channels' threads), without audio,
  // measured beside each figure.
  audiotest::AudioMember idle;
  idle.Start(PROBE_PATH, {"--user", "idle", "--password", "x", "--room", "1"}, dir / "idle.txt");
  if (!testsupport::waitUntil([&] { return idle.Printed("step 1"); }, 20s))
    std::fprintf(stderr, "the member without audio did not start:\n%s", idle.Out().c_str());
  for (int n : kStreamCounts) {
    // A sender of its own for each count: the server tells a sender whose
    // last listener left to turn its microphone off, and nothing here turns
    // it on again.
    audiotest::AudioMember a;
    a.Start(
        PROBE_PATH,
        {"--user", "alice", "--password", "a1", "--room", "1", "--microphone", d.aMic, "--speakers", d.aOut},
        dir / "alice.txt");
    // A receiver of its own for each count: rx1, rx4, rx9. Like the plain
    // receiver, it only listens.
    const std::string name = "rx" + std::to_string(n);
    audiotest::AudioMember b;
    b.Start(PROBE_PATH,
            {"--user", name, "--password", "x", "--room", "1", "--speakers", d.bOut, "--listen-only"},
            dir / (name + ".txt"));
    if (!a.WaitReady(20s) || !b.WaitReady(20s)) {
      std::fprintf(stderr, "a member did not start:\n%s%s", a.Out().c_str(), b.Out().c_str());
      break;
    }
    // The streams beyond the first: members that replay speech.
    std::vector<testclient::Member> joined;
    std::vector<std::unique_ptr<testclient::ProtocolClient>> links;
    std::vector<std::unique_ptr<Replay>> replays;
    for (int i = 1; i < n; ++i) {
      const std::string name = "r" + std::to_string(i);
      joined.push_back(testclient::JoinAsMember(name, "r", "1"));
      if (!joined.back().control) continue;
      auto id = joined.back().control->WaitType(ControlType::AssignUserId);
      links.push_back(relaytest::MediaConnection(name, joined.back().login.token, relaytest::kAudioPort,
                                                 MediaKind::Audio));
      if (!id || !links.back()) continue;
      const int userId = std::atoi(testclient::TextOf(*id).c_str());
      testclient::ProtocolClient* link = links.back().get();
      replays.push_back(std::make_unique<Replay>(speech, [link, userId](const std::vector<uint8_t>& packet) {
        AudioPacket head;
        head.operation = MediaOp::Data;
        head.kind = static_cast<uint8_t>(MediaKind::Audio);
        head.userId = userId;
        head.codingMode = 0;
        std::vector<uint8_t> r(sizeof head + packet.size());
        std::memcpy(r.data(), &head, sizeof head);
        std::memcpy(r.data() + sizeof head, packet.data(), packet.size());
        link->Send(r.data(), r.size());
      }));
    }
    std::vector<std::string> peers = {"alice"};
    for (int i = 1; i < n; ++i) peers.push_back("r" + std::to_string(i));
    // Beyond the first count the sender talks from here on (the first
    // measures its delays with bursts of its own first).
    std::optional<MouthLoop> talking;
    if (n > 1) talking.emplace(d, voice);
    if (!b.SubscribeUntilHeard(peers, 15s)) {
      std::fprintf(stderr, "%s did not hear its %d streams:\n%s\nthe sender:\n%s", name.c_str(), n,
                   b.Out().c_str(), a.Out().c_str());
      break;
    }
    std::this_thread::sleep_for(1500ms);  // the buffers fill (a benchmark, not a test)
    if (n == 1) {
      p.delays = MeasureDelays(d, bursts, voice);
      MouthLoop mouth(d, voice);
      std::this_thread::sleep_for(500ms);
      const std::vector<double> shares = CpuShares({b.Pid(), a.Pid(), idle.Pid()}, seconds);
      p.receiverCpuPerStream[n] = shares[0];
      p.senderCpu = shares[1];
      p.idleCpu[n] = shares[2];
    } else {
      std::this_thread::sleep_for(500ms);
      const std::vector<double> shares = CpuShares({b.Pid(), idle.Pid()}, seconds);
      p.receiverCpuPerStream[n] = shares[0] / n;
      p.idleCpu[n] = shares[1];
    }
    replays.clear();
  }
  return p;
}

Pipeline RunPlain(const std::filesystem::path& dir, const Devices& d, const Samples& voice,
                  const std::vector<std::vector<uint8_t>>& speech, int bursts, double seconds) {
  Pipeline p;
  const std::string self = "/proc/self/exe";
  char path[4096] = {};
  const ssize_t len = ::readlink(self.c_str(), path, sizeof path - 1);
  const std::string program = len > 0 ? std::string(path, size_t(len)) : self;
  pid_t receiver = testsupport::spawn({program, "plain-receive", d.bOut, std::to_string(kPlainPort)},
                                      dir / "plain-receiver.txt");
  pid_t sender = testsupport::spawn({program, "plain-send", d.aMic, std::to_string(kPlainPort)},
                                    dir / "plain-sender.txt");
  if (!WaitReady(dir / "plain-receiver.txt") || !WaitReady(dir / "plain-sender.txt")) {
    std::fprintf(stderr, "the plain pipeline did not start\n");
  } else {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = loopback(kPlainPort);
    for (int n : kStreamCounts) {
      std::vector<std::unique_ptr<Replay>> replays;
      for (int i = 1; i < n; ++i)
        replays.push_back(std::make_unique<Replay>(speech, [fd, to, i](const std::vector<uint8_t>& packet) {
          std::vector<uint8_t> d(1 + packet.size());
          d[0] = uint8_t(i);
          std::memcpy(d.data() + 1, packet.data(), packet.size());
          ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }));
      std::this_thread::sleep_for(1500ms);
      if (n == 1) {
        p.delays = MeasureDelays(d, bursts, voice);
        MouthLoop mouth(d, voice);
        std::this_thread::sleep_for(500ms);
        p.receiverCpuPerStream[n] = CpuShare(receiver, seconds);
        p.senderCpu = CpuShare(sender, seconds);
      } else {
        MouthLoop mouth(d, voice);
        std::this_thread::sleep_for(500ms);
        p.receiverCpuPerStream[n] = CpuShare(receiver, seconds) / n;
      }
    }
    ::close(fd);
  }
  StopProcess(sender);
  StopProcess(receiver);
  return p;
}

// libopus alone: CPU per 60 ms frame of encoding and decoding speech.
std::pair<double, double> CodecCost(const Samples& speech) {
  OpusEncoder* enc = MakeEncoder();
  int error = 0;
  OpusDecoder* dec = opus_decoder_create(kRate, 1, &error);
  std::vector<std::vector<uint8_t>> packets;
  uint8_t packet[1000];
  int16_t pcm[kFrame];
  const size_t frames = speech.size() / kFrame;
  const int rounds = 5;
  double t0 = threadCpuSeconds();
  for (int r = 0; r < rounds; ++r)
    for (size_t f = 0; f < frames; ++f) {
      const int n = opus_encode(enc, speech.data() + f * kFrame, kFrame, packet, sizeof packet);
      if (r == 0 && n > 0) packets.emplace_back(packet, packet + n);
    }
  const double encode = (threadCpuSeconds() - t0) / double(rounds * frames);
  t0 = threadCpuSeconds();
  for (int r = 0; r < rounds; ++r)
    for (const auto& q : packets)
      if (opus_decode(dec, q.data(), int(q.size()), pcm, kFrame, 0) < 0) break;
  const double decode = (threadCpuSeconds() - t0) / double(rounds * packets.size());
  opus_encoder_destroy(enc);
  opus_decoder_destroy(dec);
  return {encode, decode};
}

int Bench(int bursts, double seconds) {
  if (!EnterOwnNetworkNamespace()) {
    std::fprintf(stderr, "audio_bench: needs a network namespace of its own (root)\n");
    return 1;
  }
  audiotest::EmptyServer sound;
  std::string why;
  if (!sound.Start(&why)) {
    std::fprintf(stderr, "audio_bench: %s\n", why.c_str());
    return 1;
  }
  ::setenv("PULSE_SERVER", sound.Address().c_str(), 1);
  testsupport::TempDir dir;
  echotest::SignalMaker maker(dir.path());
  Samples speech;
  if (!maker.Speech("en", "Seven green boats sail past the quiet harbour wall before noon.", speech)) {
    std::fprintf(stderr, "audio_bench: %s\n", maker.Error().c_str());
    return 1;
  }
  speech = echotest::Normalised(speech, 0.5);
  const auto packets = SpeechPackets(speech);

  std::vector<TestRoom> rooms(1);
  rooms[0].roomId = 1;
  rooms[0].name = "Room1";
  std::vector<TestUser> users = {{"alice", "a1"}};
  for (int n : kStreamCounts) users.push_back({"rx" + std::to_string(n), "x"});
  for (int i = 1; i < 9; ++i) users.push_back({"r" + std::to_string(i), "r"});
  users.push_back({"idle", "x"});
  std::string error;
  if (!MakeTestDatabase(dir.path(), "adminpw", users, rooms, &error)) {
    std::fprintf(stderr, "audio_bench: %s\n", error.c_str());
    return 1;
  }
  WriteSettings(dir.path(), {{"PassWordValidate", "1"}});
  std::filesystem::current_path(dir.path());
  ServerProcess server;
  if (!server.Start(dir.path()) || !server.WaitListening()) {
    std::fprintf(stderr, "audio_bench: the server did not start\n%s", server.Output().c_str());
    return 1;
  }
  audiotest::PulseTestBed bed;
  Devices d;
  if (!d.Make(bed)) {
    std::fprintf(stderr, "audio_bench: the sound server refused the devices\n");
    return 1;
  }
  std::printf("%d bursts, %.0f s per CPU phase, %u cores\n", bursts, seconds,
              std::thread::hardware_concurrency());
  std::fflush(stdout);
  const Pipeline client = RunClient(dir.path(), d, speech, packets, bursts, seconds);
  const Pipeline plain = RunPlain(dir.path(), d, speech, packets, bursts, seconds);
  const auto [encode, decode] = CodecCost(speech);

  auto ratio = [](double a, double b) { return b > 0 ? a / b : NAN; };
  std::printf("\nmouth to ear, ms          p50     p95   bursts found\n");
  std::printf("  client through DIZ   %6.1f  %6.1f   %zu of %d\n", Percentile(client.delays, 0.5),
              Percentile(client.delays, 0.95), client.delays.size(), bursts);
  std::printf("  plain pipeline       %6.1f  %6.1f   %zu of %d\n", Percentile(plain.delays, 0.5),
              Percentile(plain.delays, 0.95), plain.delays.size(), bursts);
  std::printf("  ratio                %6.2f  %6.2f   (aims: ratio <= 1.20, client <= 150 ms)\n",
              ratio(Percentile(client.delays, 0.5), Percentile(plain.delays, 0.5)),
              ratio(Percentile(client.delays, 0.95), Percentile(plain.delays, 0.95)));
  std::printf("\nCPU per stream, %% of one core    client   plain   ratio\n");
  std::printf("  sender                        %7.2f %7.2f %7.2f\n", 100 * client.senderCpu,
              100 * plain.senderCpu, ratio(client.senderCpu, plain.senderCpu));
  for (int n : kStreamCounts) {
    const double c = client.receiverCpuPerStream.count(n) ? client.receiverCpuPerStream.at(n) : NAN;
    const double q = plain.receiverCpuPerStream.count(n) ? plain.receiverCpuPerStream.at(n) : NAN;
    std::printf("  receiver of %d stream%s        %7.2f %7.2f %7.2f\n", n, n == 1 ? " " : "s", 100 * c,
                100 * q, ratio(c, q));
  }
  // The client's members are whole conference clients: their channels'
  // threads cost the same without audio.
  auto idleAt = [&](int n) { return client.idleCpu.count(n) ? client.idleCpu.at(n) : NAN; };
  std::printf("\nthe conference core alone (a member without audio, beside each figure): %.2f%% .. %.2f%%\n",
              100 * idleAt(1), 100 * idleAt(9));
  std::printf("CPU per stream net of it, %% of one core    client   plain   ratio\n");
  const double sender = client.senderCpu - idleAt(1);
  std::printf("  sender                                  %7.2f %7.2f %7.2f\n", 100 * sender,
              100 * plain.senderCpu, ratio(sender, plain.senderCpu));
  for (int n : kStreamCounts) {
    if (!client.receiverCpuPerStream.count(n) || !plain.receiverCpuPerStream.count(n)) continue;
    const double c = (client.receiverCpuPerStream.at(n) * n - idleAt(n)) / n,
                 q = plain.receiverCpuPerStream.at(n);
    std::printf("  receiver of %d stream%s                  %7.2f %7.2f %7.2f\n", n, n == 1 ? " " : "s",
                100 * c, 100 * q, ratio(c, q));
  }
  std::printf(
      "\nlibopus alone, per 60 ms frame: encode %.1f us (%.2f%% of a core), decode %.1f us (%.2f%%)\n",
      encode * 1e6, 100 * encode / 0.06, decode * 1e6, 100 * decode / 0.06);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGTERM, [](int) { g_stop = true; });
  ::signal(SIGPIPE, SIG_IGN);
  if (argc == 4 && std::string(argv[1]) == "plain-send")
    return PlainSend(argv[2], uint16_t(std::atoi(argv[3])));
  if (argc == 4 && std::string(argv[1]) == "plain-receive")
    return PlainReceive(argv[2], uint16_t(std::atoi(argv[3])));
  int bursts = 40;
  double seconds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "--bursts") bursts = std::max(5, std::atoi(argv[i + 1]));
    if (k == "--seconds") seconds = std::max(1.0, std::atof(argv[i + 1]));
  }
  return Bench(bursts, seconds);
}
