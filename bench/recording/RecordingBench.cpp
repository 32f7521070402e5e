// The cost of a local recording: a paced 720p30 lavfi camera and a 1 kHz
// tone through the camera engine for S seconds, once without recording and
// once recording to MP4 (the difference is the recording's own cost), then
// the ffmpeg command line encoding the same lavfi input with the same x264
// and AAC settings into MP4 (-re). Prints the CPU (user + system, per core
// of wall time) of each, the ratios and the files' sizes.
//   recording_bench [--seconds S]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "VideoTestSupport.h"
#include "capture/FfmpegHandles.h"
#include "client/media/video/CMediaEngine.h"
#include "client/media/video/EncoderSettings.h"
#include "support/TestSupport.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

extern char** environ;
using namespace std::chrono;

namespace {

constexpr int kWidth = 1280, kHeight = 720, kRate = 30, kBitRate = 1'000'000;

double cpuSeconds(const rusage& r) {
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}
double selfCpu() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return cpuSeconds(r);
}

// The lavfi camera's pictures as BGR24, read one by one (paced by the caller).
class LavfiCamera {
 public:
  LavfiCamera() {
    avdevice_register_all();
    const AVInputFormat* lavfi = av_find_input_format("lavfi");
    AVFormatContext* raw = nullptr;
    const std::string graph = "testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                              ":rate=" + std::to_string(kRate);
    if (!lavfi || avformat_open_input(&raw, graph.c_str(), lavfi, nullptr) < 0) return;
    m_input.reset(raw);
    avformat_find_stream_info(raw, nullptr);
    AVStream* st = raw->streams[0];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    m_decoder.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(m_decoder.get(), st->codecpar);
    avcodec_open2(m_decoder.get(), codec, nullptr);
    m_packet = ff::MakePacket();
    m_frame = ff::MakeFrame();
    m_bgr.resize(size_t(kWidth) * kHeight * 3);
  }
  const uint8_t* Next() {
    while (av_read_frame(m_input.get(), m_packet.get()) >= 0) {
      const bool sent = avcodec_send_packet(m_decoder.get(), m_packet.get()) >= 0;
      av_packet_unref(m_packet.get());
      if (sent && avcodec_receive_frame(m_decoder.get(), m_frame.get()) >= 0) {
        AVFrame* f = m_frame.get();
        m_sws.reset(sws_getCachedContext(m_sws.release(), f->width, f->height, AVPixelFormat(f->format),
                                         kWidth, kHeight, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr,
                                         nullptr));
        uint8_t* dst[1] = {m_bgr.data()};
        int stride[1] = {kWidth * 3};
        sws_scale(m_sws.get(), f->data, f->linesize, 0, f->height, dst, stride);
        av_frame_unref(f);
        return m_bgr.data();
      }
    }
    return nullptr;
  }
  bool Ok() const { return m_input != nullptr; }

 private:
  ff::Input m_input;
  ff::CodecContext m_decoder;
  ff::Packet m_packet;
  ff::Frame m_frame;
  ff::Sws m_sws;
  std::vector<uint8_t> m_bgr;
};

struct Run {
  double cpu = 0, wall = 0;
  uintmax_t bytes = 0;
  int frames = 0;
};

Run runEngine(int seconds, const std::string& path) {
  videotest::FakeHost host;
  CMediaEngine engine(&host, "software");
  LavfiCamera camera;
  Run run;
  if (!camera.Ok() || !engine.OpenCameraEncoder(kWidth, kHeight, "H264", kBitRate, kRate, 0, false))
    return run;
  engine.OpenAacEncoder();
  if (!path.empty()) {
    if (!engine.StartLocalRecording(path)) return run;
    engine.SetOwnRecording(true);
  }
  std::vector<uint8_t> out(1 << 21);
  std::atomic<bool> done{false};
  const auto begin = steady_clock::now();
  const double cpu0 = selfCpu();
  // The microphone: a 1 kHz tone, a block every 60 ms.
  std::thread audio([&] {
    std::vector<int16_t> block(960);
    for (int i = 1; !done.load(); ++i) {
      std::this_thread::sleep_until(begin + milliseconds(60 * i));
      for (int j = 0; j < 960; ++j)
        block[j] = int16_t(8000 * std::sin(2 * M_PI * 1000 * (i * 960 + j) / 16000.0));
      engine.EncodeAudioFrame(nullptr, 480, block.data());
    }
  });
  for (int i = 0; i < seconds * kRate; ++i) {
    std::this_thread::sleep_until(begin + microseconds(int64_t(i) * 1'000'000 / kRate));
    const uint8_t* bgr = camera.Next();
    if (!bgr) break;
    int key = 0;
    if (engine.EncodeCameraFrame(out.data(), int(out.size()), bgr, &key, false) > 0) ++run.frames;
  }
  done.store(true);
  audio.join();
  if (!path.empty()) engine.StopOwnRecording();
  run.cpu = selfCpu() - cpu0;
  run.wall = duration<double>(steady_clock::now() - begin).count();
  if (!path.empty() && std::filesystem::exists(path)) run.bytes = std::filesystem::file_size(path);
  return run;
}

Run runFfmpeg(int seconds, const std::string& path) {
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const std::string threads = std::to_string(EncoderThreads(kWidth, kHeight));
  std::vector<std::string> args = {"ffmpeg",
                                   "-loglevel",
                                   "error",
                                   "-y",
                                   "-re",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc2=size=" + size + ":rate=" + std::to_string(kRate),
                                   "-re",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=1000:sample_rate=16000",
                                   "-t",
                                   std::to_string(seconds),
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "superfast",
                                   "-tune",
                                   "zerolatency",
                                   "-g",
                                   std::to_string(kRate),
                                   "-bf",
                                   "0",
                                   "-b:v",
                                   std::to_string(kBitRate),
                                   "-threads",
                                   threads,
                                   "-c:a",
                                   "aac",
                                   "-b:a",
                                   "64k",
                                   "-ac",
                                   "1",
                                   "-ar",
                                   "16000",
                                   path};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Run run;
  const auto begin = steady_clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  rusage r{};
  wait4(pid, &status, 0, &r);
  run.cpu = cpuSeconds(r);
  run.wall = duration<double>(steady_clock::now() - begin).count();
  if (std::filesystem::exists(path)) run.bytes = std::filesystem::file_size(path);
  run.frames = seconds * kRate;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[++i]));
  testsupport::TempDir dir;
  const std::string recorded = (dir / "recording.mp4").string(), reference = (dir / "ffmpeg.mp4").string();
  std::printf("local recording, %dx%d at %d fps, %d kbit/s, AAC 64 kbit/s 16 kHz mono, %d s; %u cores\n",
              kWidth, kHeight, kRate, kBitRate / 1000, seconds, std::thread::hardware_concurrency());
  const Run plain = runEngine(seconds, "");
  const Run recording = runEngine(seconds, recorded);
  const Run ffmpeg = runFfmpeg(seconds, reference);
  auto line = [](const char* what, const Run& r) {
    std::printf("%-32s cpu %7.2f s  wall %6.1f s  %5.1f %% of a core  frames %5d  file %9ju bytes\n", what,
                r.cpu, r.wall, r.wall > 0 ? 100 * r.cpu / r.wall : 0, r.frames, r.bytes);
  };
  line("engine without recording", plain);
  line("engine recording", recording);
  line("ffmpeg -re (same input, x264, aac)", ffmpeg);
  const double own = recording.cpu - plain.cpu;
  std::printf("the recording's own cost: %.2f s cpu (%.1f %% of a core)\n", own,
              recording.wall > 0 ? 100 * own / recording.wall : 0);
  if (ffmpeg.cpu > 0)
    std::printf("ratios: recording / ffmpeg %.2f, without recording / ffmpeg %.2f\n",
                recording.cpu / ffmpeg.cpu, plain.cpu / ffmpeg.cpu);
  return recording.bytes > 0 ? 0 : 1;
}
