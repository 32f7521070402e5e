// The movie libraries alone, loaded as the client loads them: the sending
// library hands over exactly the demuxer's packets (H.264 and HEVC as Annex
// B), paced at their times, after the stream parameters in their order; it
// refuses what it cannot send with a reason; its duration, position, seek,
// pause and flags; a viewing library fed by it in the same process draws
// the movie's colours in order; and nothing a network could send makes the
// viewing library crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include "MovieTestKit.h"
#include "movie/FfmpegOwners.h"

using namespace movietest;
using namespace std::chrono_literals;

namespace {

struct Reference {
  struct Packet {
    bool video;
    std::vector<uint8_t> bytes;
    bool key;
    double seconds;
  };
  std::vector<Packet> packets;
  size_t Count(bool video) const {
    return std::count_if(packets.begin(), packets.end(), [&](const Packet& p) { return p.video == video; });
  }
};

// The file's packets as the demuxer gives them, the video made Annex B.
Reference Demux(const std::string& path) {
  Reference out;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return out;
  movie::FormatPtr format(raw);
  avformat_find_stream_info(format.get(), nullptr);
  const int v = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int a = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  movie::FilterPtr bsf;
  if (v >= 0) {
    const AVStream* s = format->streams[v];
    AVBSFContext* b = nullptr;
    av_bsf_alloc(av_bsf_get_by_name(s->codecpar->codec_id == AV_CODEC_ID_HEVC ? "hevc_mp4toannexb"
                                                                              : "h264_mp4toannexb"),
                 &b);
    bsf.reset(b);
    avcodec_parameters_copy(bsf->par_in, s->codecpar);
    bsf->time_base_in = s->time_base;
    av_bsf_init(bsf.get());
  }
  movie::PacketPtr p(av_packet_alloc()), f(av_packet_alloc());
  while (av_read_frame(format.get(), p.get()) >= 0) {
    const AVStream* s = format->streams[p->stream_index];
    const double at = (p->dts - (s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time)) * av_q2d(s->time_base);
    if (p->stream_index == v) {
      av_bsf_send_packet(bsf.get(), p.get());
      while (av_bsf_receive_packet(bsf.get(), f.get()) >= 0) {
        out.packets.push_back({true, {f->data, f->data + f->size}, (f->flags & AV_PKT_FLAG_KEY) != 0, at});
        av_packet_unref(f.get());
      }
    } else if (p->stream_index == a) {
      out.packets.push_back({false, {p->data, p->data + p->size}, false, at});
    }
    av_packet_unref(p.get());
  }
  return out;
}

class MoviePlayLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(push.Load()) << push.lib.Error();
    ASSERT_TRUE(view.Load()) << view.lib.Error();
  }
  void TearDown() override {
    if (push.setIsClose) push.setIsClose(1);
    if (push.close) push.close();
    if (view.close) view.close();
  }
  // Plays `file` as the movie dialog does (sending on, or off).
  void Play(const std::string& file, bool mp3, bool send, Collector& c) {
    push.setIsClose(0);
    push.close();
    push.setIsRecordFile(0);
    push.setSendData(send ? 1 : 0);
    push.play(file.c_str(), mp3 ? 1 : 0, const_cast<ReelpushSink*>(c.Sink()));
  }
  Reelpush push;
  Reelview view;
};

}  // namespace

// What the library hands over is what the demuxer gives, paced at its
// times, after the audio half, the video half and the start.
TEST_F(MoviePlayLibrary, HandsOverTheDemuxersPacketsPacedAtTheirTimes) {
  const std::string file = Media("movie3.mp4");
  const Reference ref = Demux(file);
  ASSERT_GT(ref.Count(true), 60u);
  ASSERT_GT(ref.Count(false), 100u);
  Collector c;
  Play(file, false, true, c);
  ASSERT_TRUE(c.WaitFor(
      [&] {
        return c.Count(REELPUSH_VIDEOPACKET) >= ref.Count(true) &&
               c.Count(REELPUSH_AUDIOPACKET) >= ref.Count(false);
      },
      15s))
      << c.Count(REELPUSH_VIDEOPACKET) << " video, " << c.Count(REELPUSH_AUDIOPACKET) << " audio";
  const auto got = c.Messages();
  ASSERT_GE(got.size(), 3u);
  // The parameters first: the audio half, the video half, then the start.
  ASSERT_EQ(got[0].message, unsigned(REELPUSH_STREAMINFO));
  EXPECT_EQ(got[0].info.isVideo, 0);
  EXPECT_EQ(got[0].info.params.audioD, AV_CODEC_ID_AAC);
  EXPECT_EQ(got[0].info.params.audioA, 48000);
  EXPECT_EQ(got[0].info.params.audioB, 1);
  EXPECT_EQ(got[0].info.params.audioC, AV_SAMPLE_FMT_FLTP);
  EXPECT_EQ(got[0].info.params.audioE, 1024);
  EXPECT_GT(got[0].info.params.videoDataLength, 0) << "the AAC configuration";
  EXPECT_LE(got[0].info.params.videoDataLength, 100);
  ASSERT_EQ(got[1].message, unsigned(REELPUSH_STREAMINFO));
  EXPECT_NE(got[1].info.isVideo, 0);
  EXPECT_EQ(got[1].info.params.videoA, AV_CODEC_ID_H264);
  EXPECT_EQ(got[1].info.params.videoB, 640);
  EXPECT_EQ(got[1].info.params.videoC, 360);
  EXPECT_EQ(got[1].info.params.videoDataLength, 0) << "the parameter sets travel in band";
  ASSERT_EQ(got[2].message, unsigned(REELPUSH_STARTED));
  EXPECT_EQ(got[2].value, 0);

  // The packets of each kind, in order, equal the demuxer's.
  std::vector<const Handed*> video, audio;
  for (const Handed& h : got) {
    if (h.message == REELPUSH_VIDEOPACKET) video.push_back(&h);
    if (h.message == REELPUSH_AUDIOPACKET) audio.push_back(&h);
  }
  EXPECT_EQ(video.size(), ref.Count(true));
  EXPECT_EQ(audio.size(), ref.Count(false));
  size_t vi = 0, ai = 0, keys = 0;
  double worst = 0, sum = 0;
  int timed = 0;
  const Clock::time_point first = video.empty() ? Clock::now() : video[0]->at;
  for (const auto& p : ref.packets) {
    const Handed* h =
        p.video ? (vi < video.size() ? video[vi++] : nullptr) : (ai < audio.size() ? audio[ai++] : nullptr);
    if (!h) continue;
    EXPECT_EQ(h->bytes, p.bytes) << (p.video ? "video " : "audio ") << (p.video ? vi : ai);
    if (p.video) {
      EXPECT_EQ(h->key != 0, p.key) << "video " << vi;
      keys += p.key;
      // Pacing: when it came against when its time says, from the first.
      const double late = std::chrono::duration<double>(h->at - first).count() - p.seconds;
      worst = std::max(worst, std::abs(late));
      sum += std::abs(late);
      ++timed;
    }
  }
  EXPECT_GE(keys, 3u) << "a key frame every second, its parameter sets before it";
  const double mean = timed ? sum / timed : 0;
  std::printf("pacing against presentation time: mean %.1f ms, worst %.1f ms over %d video packets\n",
              mean * 1000, worst * 1000, timed);
  RecordProperty("pacing_mean_ms", std::to_string(mean * 1000));
  RecordProperty("pacing_worst_ms", std::to_string(worst * 1000));
  EXPECT_LT(mean, 0.05);
  EXPECT_LT(worst, 0.25);
  // The first packets of a key frame carry the parameter sets (Annex B start
  // code, then an SPS).
  ASSERT_FALSE(video.empty());
  ASSERT_GT(video[0]->bytes.size(), 5u);
  EXPECT_EQ(video[0]->bytes[0], 0);
  EXPECT_EQ(video[0]->bytes[1], 0);
}

// A file the library cannot send is refused with its reason, and the
// dialog is told the movie stopped.
TEST_F(MoviePlayLibrary, RefusesWhatItCannotSendWithItsReason) {
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"bigextradata.mkv", "超过100字节"},
      {"truncated.mp4", "无法打开文件"},
      {"no-such-file.mp4", "无法打开文件"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    Collector c;
    Play(Media(k.file), false, true, c);
    ASSERT_TRUE(c.WaitCount(REELPUSH_STOPPED, 1, 10s));
    const auto notices = c.Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(k.reason), std::string::npos) << notices[0];
    EXPECT_EQ(c.Count(REELPUSH_VIDEOPACKET), 0u);
    EXPECT_EQ(c.Count(REELPUSH_STARTED), 0u);
    push.close();
  }
}

// Duration and position in whole seconds, the seek, the pause (nothing is
// handed over and the position stands), the flags, and local play only.
TEST_F(MoviePlayLibrary, DurationPositionSeekPauseAndFlags) {
  EXPECT_EQ(push.getIsClose() & 0xFF, 1) << "nothing plays at first";
  Collector c;
  Play(Media("movie12.mp4"), false, false, c);
  ASSERT_TRUE(c.WaitCount(REELPUSH_STARTED, 1, 10s));
  EXPECT_EQ(push.duration(), 12);
  EXPECT_EQ(push.getIsClose() & 0xFF, 0);
  EXPECT_EQ(push.getIsMp3() & 0xFF, 0);
  EXPECT_EQ(push.getIsRecordFile() & 0xFF, 0);
  push.setIsRecordFile(1);
  EXPECT_EQ(push.getIsRecordFile() & 0xFF, 1);
  push.setIsRecordFile(0);
  push.setTimePos(10);
  ASSERT_TRUE(c.WaitFor([&] { return push.currentTime() >= 10; }, 3s)) << push.currentTime();
  EXPECT_LE(push.currentTime(), 11);
  push.setTimePos(2);
  ASSERT_TRUE(c.WaitFor([&] { return push.currentTime() == 2; }, 3s)) << push.currentTime();
  push.togglePause();
  const int paused = push.currentTime();
  // Stands while paused: watched for over a second.
  EXPECT_FALSE(c.WaitFor([&] { return push.currentTime() > paused + 1; }, 1500ms));
  push.togglePause();
  ASSERT_TRUE(c.WaitFor([&] { return push.currentTime() > paused + 1; }, 4s));
  EXPECT_EQ(c.Count(REELPUSH_VIDEOPACKET) + c.Count(REELPUSH_AUDIOPACKET), 0u) << "sending is off";
  push.setIsClose(1);
  EXPECT_EQ(push.getIsClose() & 0xFF, 1);
  push.close();
}

// Music: only the audio half goes out, the start says MP3, the flag too.
TEST_F(MoviePlayLibrary, MusicHandsOverTheAudioHalfOnly) {
  Collector c;
  Play(Media("tone440.mp3"), true, true, c);
  ASSERT_TRUE(c.WaitCount(REELPUSH_AUDIOPACKET, 5, 10s));
  const auto got = c.Messages();
  ASSERT_EQ(got[0].message, unsigned(REELPUSH_STREAMINFO));
  EXPECT_EQ(got[0].info.isVideo, 0);
  EXPECT_EQ(got[0].info.params.audioD, AV_CODEC_ID_MP3);
  EXPECT_EQ(got[0].info.params.audioA, 44100);
  ASSERT_EQ(got[1].message, unsigned(REELPUSH_STARTED));
  EXPECT_EQ(got[1].value, 1);
  EXPECT_EQ(c.Count(REELPUSH_STREAMINFO), 1u);
  EXPECT_EQ(c.Count(REELPUSH_VIDEOPACKET), 0u);
  EXPECT_EQ(push.getIsMp3() & 0xFF, 1);
  EXPECT_EQ(push.duration(), 12);
}

// The viewing library fed by the sending one draws the movie's colours in
// their order, as does the sender's own picture; H.264 in MP4 and HEVC in
// Matroska (whose codec data would not fit the block).
TEST_F(MoviePlayLibrary, ViewerDrawsTheSendersColoursInOrder) {
  for (const char* file : {"movie12.mp4", "movie12-hevc.mkv"}) {
    SCOPED_TRACE(file);
    ColourSurface remote, local;
    Relay relay(view, &remote, -1);
    Collector c;
    c.forward = [&](const Handed& h) { relay.Handle(h); };
    push.setMovieHwnd(&local);
    Play(Media(file), false, true, c);
    ASSERT_TRUE(remote.WaitColours(6, 15s))
        << remote.Colours().size() << " colours, " << remote.Frames() << " pictures";
    const std::vector<Colour> want = {Colour::Red,    Colour::Green,   Colour::Blue,
                                      Colour::Yellow, Colour::Magenta, Colour::Cyan};
    auto seen = remote.Colours();
    seen.resize(6);
    EXPECT_EQ(seen, want);
    EXPECT_EQ(relay.ShowWindowWidth(), 640);
    EXPECT_EQ(remote.Size(), (render::Size{640, 360}));
    auto own = local.Colours();
    ASSERT_GE(own.size(), 5u);
    own.resize(5);
    EXPECT_EQ(own, std::vector<Colour>(want.begin(), want.begin() + 5));
    push.setIsClose(1);
    push.close();
    push.setMovieHwnd(nullptr);
    view.close();
  }
}

// Parameter blocks and packets that no sender made: the viewing library
// makes no decoder of nonsense, decodes nothing of garbage, and lives.
TEST_F(MoviePlayLibrary, GarbageNeverCrashesTheViewer) {
  ColourSurface surface;
  std::mt19937 random(52);
  std::vector<uint8_t> junk(600000);
  for (auto& b : junk) b = static_cast<uint8_t>(random());
  struct Case {
    int codec, width, height, length;
  } cases[] = {
      {AV_CODEC_ID_H264, 640, 360, 0},      {AV_CODEC_ID_H264, -1, 360, 0},
      {AV_CODEC_ID_HEVC, 100000, 10, 0},    {AV_CODEC_ID_MPEG4, 320, 240, 1000},
      {AV_CODEC_ID_H264, 640, 360, -50},    {-7, 640, 360, 0},
      {AV_CODEC_ID_AAC, 640, 360, 10},      {0x7FFFFFFF, 1, 1, 100},
      {AV_CODEC_ID_HUFFYUV, 320, 240, 100},
  };
  for (const Case& k : cases) {
    view.initVideo(k.codec, k.width, k.height, junk.data(), k.length, nullptr);
    view.initAudio(k.codec, k.width, k.height, k.length, junk.data(), k.length, k.height, 99);
    view.setHwnd(&surface, 640, 360);
    for (int i = 0; i < 40; ++i) {
      const int n = static_cast<int>(random() % 70000);
      const size_t at = random() % (junk.size() - 70000);
      view.video(junk.data() + at, n, i, i % 5 == 0);
      view.audio("x", junk.data() + at, n % 3000, i, 0);
    }
    view.video(junk.data(), 600000, 1, 1);  // above any packet
    view.video(nullptr, 10, 1, 1);
    view.audio("x", nullptr, -5, 1, 0);
  }
  view.close();
  SUCCEED();
}
