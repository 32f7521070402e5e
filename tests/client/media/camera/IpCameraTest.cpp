// The network camera against the tests' RTSP source on loopback: the
// records' headers per codec (flag, key frames, sequences from 1 and after
// the wrap), the packets decoding to the source's colour, the tone in
// 16 kHz blocks, the boxes of a stream without video and of a wrong path,
// the address cut, a stop while the server says nothing, and the local
// recording of the camera's packets read back.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackPort.h"
#include "RecordingProbe.h"
#include "client/media/camera/CIpCamera.h"
#include "client/media/camera/OnvifUri.h"
#include "client/media/link/IpCameraRecording.h"
#include "client/media/video/VideoTestSupport.h"
#include "support/BuildPath.h"
#include "support/TestSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

extern char** environ;

namespace {

using cameratest::Connects;

using namespace std::chrono_literals;

constexpr int kSourcePort = 8554;
constexpr int kSilentPort = 8555;

std::string Address(const char* mount) { return "rtsp://127.0.0.1:" + std::to_string(kSourcePort) + mount; }

struct Record {
  std::vector<uint8_t> bytes;
  uint8_t codec;
  int32_t sequence;
  bool key;
};

// What the camera's thread reports, waited on with deadlines.
class Recorder : public CIpCamera::Sink {
 public:
  void OpenFailed(bool clearSaveOnvif) override {
    note([&] { failures.push_back(clearSaveOnvif); });
  }
  void SystemMessage(const std::string& text) override {
    note([&] { messages.push_back(text); });
  }
  void VideoStarted(const CIpCamera::VideoFormat& found) override {
    note([&] {
      size = {found.width, found.height};
      format = found;
    });
  }
  void VideoRecord(const CIpCamera::VideoPacket& p) override {
    note([&] { records.push_back({{p.record.begin(), p.record.end()}, p.codec, p.sequence, p.key}); });
  }
  void AudioBlock(std::span<const int16_t> samples) override {
    note([&] { blocks.emplace_back(samples.begin(), samples.end()); });
  }
  void Ended() override {
    note([&] { ended = true; });
  }

  bool Wait(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, done);
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<bool> failures;
  std::vector<std::string> messages;
  std::pair<int, int> size{0, 0};
  CIpCamera::VideoFormat format;
  std::vector<Record> records;
  std::vector<std::vector<int16_t>> blocks;
  bool ended = false;

 private:
  template <typename F>
  void note(F f) {
    {
      std::lock_guard lock(mutex);
      f();
    }
    changed.notify_all();
  }
};

// The centre pixel (Y, U, V) of the first picture the packets decode to,
// with the stream's configuration (`extra`) given first when it has one.
std::optional<std::array<int, 3>> CentrePixel(AVCodecID id, const std::vector<std::vector<uint8_t>>& packets,
                                              const std::vector<uint8_t>& extra = {}) {
  const AVCodec* codec = avcodec_find_decoder(id);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!extra.empty()) {
    c->extradata = static_cast<uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(c->extradata, extra.data(), extra.size());
    c->extradata_size = static_cast<int>(extra.size());
  }
  std::optional<std::array<int, 3>> out;
  if (avcodec_open2(c, codec, nullptr) == 0) {
    AVPacket* p = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    for (size_t i = 0; i < packets.size() && !out; ++i) {
      av_new_packet(p, static_cast<int>(packets[i].size()));
      std::memcpy(p->data, packets[i].data(), packets[i].size());
      avcodec_send_packet(c, p);
      av_packet_unref(p);
      if (avcodec_receive_frame(c, f) == 0) {
        const int x = f->width / 2, y = f->height / 2;
        out =
            std::array<int, 3>{f->data[0][y * f->linesize[0] + x], f->data[1][y / 2 * f->linesize[1] + x / 2],
                               f->data[2][y / 2 * f->linesize[2] + x / 2]};
      }
    }
    av_frame_free(&f);
    av_packet_free(&p);
  }
  avcodec_free_context(&c);
  return out;
}

// A source file's first video packets, with their times in microseconds,
// and the stream's format as the camera reports it.
struct FilePacket {
  std::vector<uint8_t> bytes;
  bool key = false;
  int64_t ptsUs = CIpCamera::kNoTime, dtsUs = CIpCamera::kNoTime;
};
struct FileStream {
  CIpCamera::VideoFormat format;
  std::vector<FilePacket> packets;
};
std::optional<FileStream> ReadFilePackets(const std::string& file, size_t count) {
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  FileStream out;
  if (avformat_find_stream_info(in, nullptr) >= 0) {
    const AVStream* st = in->streams[0];
    const AVCodecParameters* par = st->codecpar;
    out.format.codecId = par->codec_id;
    out.format.width = par->width;
    out.format.height = par->height;
    out.format.extradata.assign(par->extradata, par->extradata + par->extradata_size);
    const auto us = [&](int64_t t) {
      return t == AV_NOPTS_VALUE ? CIpCamera::kNoTime
                                 : av_rescale_q(t, st->time_base, AVRational{1, 1000000});
    };
    AVPacket* p = av_packet_alloc();
    while (p && out.packets.size() < count && av_read_frame(in, p) >= 0) {
      if (p->stream_index == 0)
        out.packets.push_back(
            {{p->data, p->data + p->size}, (p->flags & AV_PKT_FLAG_KEY) != 0, us(p->pts), us(p->dts)});
      av_packet_unref(p);
    }
    av_packet_free(&p);
  }
  avformat_close_input(&in);
  return out;
}

// The source's own first picture, read straight from its file.
std::optional<std::array<int, 3>> FileCentrePixel(const std::string& file) {
  const auto stream = ReadFilePackets(file, 10);
  if (!stream) return std::nullopt;
  std::vector<std::vector<uint8_t>> packets;
  for (const FilePacket& p : stream->packets) packets.push_back(p.bytes);
  // The file's configuration travels beside its packets: give it first.
  return CentrePixel(static_cast<AVCodecID>(stream->format.codecId), packets, stream->format.extradata);
}

class IpCamera : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testsupport::enterOwnNetworkNamespace()) return;
    const std::string program = RTSP_SOURCE, port = std::to_string(kSourcePort), folder = CAMERA_MEDIA;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(port.c_str()),
                    const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0) source().Adopt(pid);
    s_ready = testsupport::waitUntil([] { return Connects(kSourcePort); }, 10s);
  }
  static void TearDownTestSuite() { source().Kill(); }
  void SetUp() override {
    if (!s_ready) GTEST_SKIP() << "no network namespace of the test's own, or the RTSP source did not start";
  }
  static testsupport::ChildProcess& source() {
    static testsupport::ChildProcess child;
    return child;
  }
  static inline bool s_ready = false;

  Recorder sink;
  CIpCamera camera{sink, "me"};
};

TEST_F(IpCamera, EachCodecForwardsItsPacketsBehindTheHeader) {
  struct Case {
    const char* mount;
    const char* file;
    uint8_t flag;
    AVCodecID id;
  };
  const Case cases[] = {{"/h264", "pattern-h264.mkv", 1, AV_CODEC_ID_H264},
                        {"/hevc", "pattern-hevc.mkv", 2, AV_CODEC_ID_HEVC},
                        {"/mpeg4", "pattern-mpeg4.mkv", 0, AV_CODEC_ID_MPEG4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mount);
    Recorder recorder;
    CIpCamera cam(recorder, "me");
    // The first H.264 record comes after the wrap.
    if (c.flag == 1) cam.SetSequence(0x7FFFFFFD);
    ASSERT_TRUE(cam.Start(Address(c.mount)));
    ASSERT_TRUE(recorder.Wait([&] { return recorder.records.size() >= 25 || recorder.ended; }));
    cam.Stop();
    ASSERT_TRUE(recorder.ended);
    ASSERT_GE(recorder.records.size(), 25u);
    EXPECT_TRUE(recorder.failures.empty());
    EXPECT_EQ(recorder.size, (std::pair{320, 240}));
    EXPECT_EQ(recorder.messages.front(), CIpCamera::kOpened);
    int keys = 0;
    std::vector<std::vector<uint8_t>> payloads;
    for (size_t i = 0; i < recorder.records.size(); ++i) {
      const Record& r = recorder.records[i];
      ASSERT_GT(r.bytes.size(), 40u);
      EXPECT_EQ(r.bytes[0], 3);
      EXPECT_EQ(r.bytes[1], 1);
      EXPECT_EQ(r.bytes[2], c.flag);
      EXPECT_EQ(r.bytes[3], r.key ? 1 : 0);
      int32_t sequence;
      std::memcpy(&sequence, r.bytes.data() + 4, 4);
      EXPECT_EQ(sequence, static_cast<int32_t>(i + 1));
      EXPECT_EQ(sequence, r.sequence);
      EXPECT_STREQ(reinterpret_cast<const char*>(r.bytes.data() + 8), "me");
      keys += r.key;
      payloads.emplace_back(r.bytes.begin() + 40, r.bytes.end());
    }
    // A key frame each second of the ten-a-second source.
    EXPECT_GE(keys, 2);
    EXPECT_TRUE(recorder.records.front().key);
    // Unchanged packets: they decode on their own to the source's picture.
    const auto got = CentrePixel(c.id, payloads);
    const auto want = FileCentrePixel((std::filesystem::path(CAMERA_MEDIA) / c.file).string());
    ASSERT_TRUE(got && want);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR((*got)[k], (*want)[k], 3) << k;
  }
}

TEST_F(IpCamera, CameraToneComesInSixteenKilohertzBlocks) {
  ASSERT_TRUE(camera.Start(Address("/h264")));
  ASSERT_TRUE(sink.Wait([&] { return sink.blocks.size() >= 10 || sink.ended; }));
  EXPECT_TRUE(camera.AudioReady());
  camera.Stop();
  EXPECT_FALSE(camera.AudioReady());
  const std::vector<int16_t>& block = sink.blocks[5];
  ASSERT_EQ(block.size(), 960u);
  int crossings = 0, peak = 0;
  for (size_t i = 1; i < block.size(); ++i) {
    crossings += (block[i - 1] < 0) != (block[i] < 0);
    peak = std::max(peak, std::abs(int(block[i])));
  }
  // 1 kHz over 60 ms: 120 crossings.
  EXPECT_NEAR(crossings, 120, 6);
  EXPECT_GT(peak, 4000);
}

TEST_F(IpCamera, NoVideoOrNoStreamGivesTheBoxAndEnds) {
  struct Case {
    const char* address;
    bool clearSaveOnvif;
  };
  const Case cases[] = {{"/audio", false}, {"/nothing", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Recorder recorder;
    CIpCamera cam(recorder, "me");
    ASSERT_TRUE(cam.Start(Address(c.address)));
    ASSERT_TRUE(recorder.Wait([&] { return recorder.ended; }));
    EXPECT_EQ(recorder.failures, std::vector<bool>{c.clearSaveOnvif});
    EXPECT_EQ(recorder.size, (std::pair{0, 0}));
    EXPECT_TRUE(recorder.records.empty());
    EXPECT_FALSE(cam.AudioReady());
  }
  // The address is cut to 177 characters before it is opened.
  Recorder recorder;
  CIpCamera cam(recorder, "me");
  const std::string longAddress = Address("/") + std::string(200, 'a');
  ASSERT_TRUE(cam.Start(longAddress));
  EXPECT_EQ(cam.Address(), longAddress.substr(0, 177));
  ASSERT_TRUE(recorder.Wait([&] { return recorder.ended; }));
  EXPECT_EQ(recorder.failures, std::vector<bool>{true});
}

TEST_F(IpCamera, StopEndsAReadTheServerNeverAnswers) {
  // A listener that takes the connection and says nothing.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kSilentPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_TRUE(camera.Start("rtsp://127.0.0.1:" + std::to_string(kSilentPort) + "/stalled"));
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the camera connected";
  const int peer = ::accept(listener, nullptr, nullptr);
  const auto start = std::chrono::steady_clock::now();
  camera.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "well inside the 10 s read time-out";
  EXPECT_TRUE(sink.ended);
  EXPECT_TRUE(sink.failures.empty()) << "a stop is no failure";
  ::close(peer);
  ::close(listener);
}

// The camera engine's local recording fed as the program feeds it: each
// packet as it is sent, and the camera's sound.
class RecordingSink : public Recorder {
 public:
  explicit RecordingSink(CMediaEngine& e) : engine(e) {}
  void VideoRecord(const CIpCamera::VideoPacket& p) override {
    ipcamera::RecordPacket(engine, p);
    Recorder::VideoRecord(p);
  }
  void AudioBlock(std::span<const int16_t> samples) override {
    if (engine.OwnRecording()) engine.EncodeAudioFrame(nullptr, 480, samples.data());
    Recorder::AudioBlock(samples);
  }
  CMediaEngine& engine;
};

TEST_F(IpCamera, LocalRecordingTakesTheCamerasPacketsAsTheyCome) {
  struct Case {
    const char* mount;
    const char* codec;
  };
  const Case cases[] = {{"/h264", "h264"}, {"/hevc", "hevc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mount);
    videotest::FakeHost host;
    CMediaEngine engine(&host, "software");
    RecordingSink recorder(engine);
    CIpCamera cam(recorder, "me");
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "camera.mp4").string();
    ASSERT_TRUE(cam.Start(Address(c.mount)));
    ASSERT_TRUE(recorder.Wait([&] { return recorder.size.first > 0 || recorder.ended; }));
    CIpCamera::VideoFormat format;
    {
      std::lock_guard lock(recorder.mutex);
      format = recorder.format;
    }
    // No encoder: the stream's own codec and size.
    ASSERT_TRUE(engine.StartLocalRecordingOfStream(path, ipcamera::RecordingParameters(format)));
    engine.SetOwnRecording(true);
    EXPECT_TRUE(engine.OwnRecordingOfStream());
    const auto begin = std::chrono::steady_clock::now();
    const size_t before = [&] {
      std::lock_guard lock(recorder.mutex);
      return recorder.records.size();
    }();
    // Three seconds of the ten-a-second source.
    ASSERT_TRUE(recorder.Wait([&] { return recorder.records.size() >= before + 30 || recorder.ended; }));
    const double recorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double cameraSeconds = [&] {
      std::lock_guard lock(recorder.mutex);
      return double(recorder.records.size() - before) / 10;
    }();
    ASSERT_TRUE(engine.StopOwnRecording());
    cam.Stop();
    EXPECT_FALSE(engine.OwnRecordingOfStream());

    const recordingtest::Probe p = recordingtest::ProbeFile(path);
    ASSERT_TRUE(p.ok);
    EXPECT_NE(p.format.find("mp4"), std::string::npos) << p.format;
    const recordingtest::ProbedStream* video = p.Stream("video");
    const recordingtest::ProbedStream* audio = p.Stream("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codec, c.codec);
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    EXPECT_EQ(audio->codec, "aac");
    // As long as it ran, or as the camera's time it holds where a loaded
    // machine read the camera late and then in a burst.
    EXPECT_NEAR(p.duration, std::max(recorded, cameraSeconds), 0.6);
    // From the first key frame on, every packet the camera sent, each
    // picture a tenth of a second after the one before: the camera's own
    // times, with the HEVC source's B-frames shown in their order (the
    // last few may wait for B-frames the stop cut off).
    EXPECT_GE(video->pts.size(), 20u);
    std::vector<double> shown = video->pts;
    std::sort(shown.begin(), shown.end());
    for (size_t i = 1; i + 3 < shown.size(); ++i) EXPECT_NEAR(shown[i] - shown[i - 1], 0.1, 0.02) << i;
  }
}

TEST(IpCameraRecording, WithoutAStreamNothingStarts) {
  videotest::FakeHost host;
  CMediaEngine engine(&host, "software");
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "camera.mp4").string();
  EXPECT_FALSE(engine.StartLocalRecordingOfStream(path, ipcamera::RecordingParameters({})));
  // Packets while nothing records are dropped.
  const uint8_t packet[] = {0, 0, 0, 1, 0x65, 0x88};
  engine.RecordOwnStreamPacket(packet, sizeof packet, true, 0, 0);
  EXPECT_FALSE(engine.OwnRecording());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A stream's very first packets as the demuxer gives them before it knows
// how far the source reorders its pictures: the key frame without times,
// the next two without a decoding time. The recording begins at the next
// key frame, and every picture keeps its tenth of a second.
TEST(IpCameraRecording, AStreamsUntimedStartWaitsForTheNextKeyFrame) {
  auto stream = ReadFilePackets((std::filesystem::path(CAMERA_MEDIA) / "pattern-hevc.mkv").string(), 40);
  ASSERT_TRUE(stream);
  const CIpCamera::VideoFormat& format = stream->format;
  std::vector<FilePacket>& packets = stream->packets;
  ASSERT_EQ(packets.size(), 40u);
  ASSERT_TRUE(packets[0].key);
  packets[0].ptsUs = packets[0].dtsUs = CIpCamera::kNoTime;
  packets[1].dtsUs = packets[2].dtsUs = CIpCamera::kNoTime;

  videotest::FakeHost host;
  CMediaEngine engine(&host, "software");
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "camera.mp4").string();
  ASSERT_TRUE(engine.StartLocalRecordingOfStream(path, ipcamera::RecordingParameters(format)));
  engine.SetOwnRecording(true);
  for (const FilePacket& k : packets)
    engine.RecordOwnStreamPacket(k.bytes.data(), static_cast<int>(k.bytes.size()), k.key, k.ptsUs, k.dtsUs);
  ASSERT_TRUE(engine.StopOwnRecording());

  const recordingtest::Probe probe = recordingtest::ProbeFile(path);
  ASSERT_TRUE(probe.ok);
  const recordingtest::ProbedStream* video = probe.Stream("video");
  ASSERT_TRUE(video);
  // From the second key frame on (the source has one a second).
  EXPECT_GE(video->pts.size(), 25u);
  EXPECT_LE(video->pts.size(), 32u);
  std::vector<double> shown = video->pts;
  std::sort(shown.begin(), shown.end());
  for (size_t i = 1; i + 3 < shown.size(); ++i) EXPECT_NEAR(shown[i] - shown[i - 1], 0.1, 0.02) << i;
}

TEST(IpCameraAddress, UserInformationIsMasked) {
  EXPECT_EQ(MaskUserInfo("rtsp://admin:p%40ss@10.0.0.5:554/Streaming"), "rtsp://***@10.0.0.5:554/Streaming");
  EXPECT_EQ(MaskUserInfo("rtsp://10.0.0.5/a@b"), "rtsp://10.0.0.5/a@b");
  EXPECT_EQ(MaskUserInfo("rtsp://u:p@host"), "rtsp://***@host");
  EXPECT_EQ(MaskUserInfo("no-scheme"), "no-scheme");
}

TEST(OnvifDiscovery, CredentialsGoIntoTheStreamAddress) {
  struct Case {
    const char *uri, *user, *password;
    size_t size;
    int result;
    const char* made;
  };
  const Case cases[] = {
      {"rtsp://10.0.0.5:554/Streaming/101", "admin", "12345", 178, 0,
       "rtsp://admin:12345@10.0.0.5:554/Streaming/101"},
      {"rtsp://10.0.0.5/s", "", "", 178, 0, "rtsp://10.0.0.5/s"},
      // Reserved characters are encoded, so the address still parses.
      {"rtsp://10.0.0.5/s", "a@b", "p:/w d", 178, 0, "rtsp://a%40b:p%3A%2Fw%20d@10.0.0.5/s"},
      {"10.0.0.5/s", "admin", "1", 178, -1, ""},  // no "//": an empty entry
      {"rtsp://h/s", "user", "password", 22, -1, ""},
      {"rtsp://h/s", "user", "pass", 23, 0, "rtsp://user:pass@h/s"},
  };
  for (const Case& c : cases) {
    char out[178];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(rtsp_uri_insert_credentials(c.uri, c.user, c.password, out, c.size), c.result) << c.uri;
    EXPECT_STREQ(out, c.made) << c.uri;
  }
}

TEST(OnvifDiscovery, ShownAddressesLeaveThePasswordOutAndOpenWithIt) {
  struct Case {
    const char *address, *shown, *opened;
  };
  // The account: "a@b" / "p:/w d".
  const Case cases[] = {
      {"rtsp://a%40b:p%3A%2Fw%20d@10.0.0.5/s", "rtsp://a%40b@10.0.0.5/s",
       "rtsp://a%40b:p%3A%2Fw%20d@10.0.0.5/s"},
      {"rtsp://a%40b@10.0.0.5/s", "rtsp://a%40b@10.0.0.5/s", "rtsp://a%40b:p%3A%2Fw%20d@10.0.0.5/s"},
      // Another user, or none, opens as typed.
      {"rtsp://other@10.0.0.5/s", "rtsp://other@10.0.0.5/s", "rtsp://other@10.0.0.5/s"},
      {"rtsp://10.0.0.5/s@x", "rtsp://10.0.0.5/s@x", "rtsp://10.0.0.5/s@x"},
      {"rtsp://u:@h/s", "rtsp://u@h/s", "rtsp://u:@h/s"},
      {"no-scheme", "no-scheme", "no-scheme"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutPassword(c.address), c.shown) << c.address;
    EXPECT_EQ(WithKeptPassword(c.address, "a@b", "p:/w d"), c.opened) << c.address;
  }
  EXPECT_EQ(WithKeptPassword("rtsp://a%40b@h/s", "a@b", ""), "rtsp://a%40b@h/s");
}

}  // namespace
