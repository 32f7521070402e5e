#include "RecordingProbe.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "capture/FfmpegHandles.h"

namespace recordingtest {

namespace {

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (::pclose(p) != 0) out.clear();
  return out;
}

std::string unquote(std::string v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

const ProbedStream* Probe::Stream(const std::string& type) const {
  for (const auto& s : streams)
    if (s.type == type) return &s;
  return nullptr;
}

Probe ProbeFile(const std::string& path) {
  Probe probe;
  // The flat writer: one "section.index.key=value" per line.
  const std::string text =
      run("ffprobe -v error -of flat -show_format -show_streams -show_entries "
          "packet=stream_index,pts_time,dts_time " +
          quoted(path) + " 2>/dev/null");
  if (text.empty()) return probe;
  std::map<int, ProbedStream> streams;
  size_t pos = 0;
  int packetStream = -1;
  std::string pendingPts;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = unquote(line.substr(eq + 1));
    if (key == "format.format_name") probe.format = value;
    if (key == "format.duration") probe.duration = std::atof(value.c_str());
    if (key.rfind("streams.stream.", 0) == 0) {
      const int index = std::atoi(key.c_str() + 15);
      const std::string field = key.substr(key.find('.', 15) + 1);
      ProbedStream& s = streams[index];
      if (field == "codec_type") s.type = value;
      if (field == "codec_name") s.codec = value;
      if (field == "sample_rate") s.sampleRate = std::atoi(value.c_str());
      if (field == "channels") s.channels = std::atoi(value.c_str());
      if (field == "width") s.width = std::atoi(value.c_str());
      if (field == "height") s.height = std::atoi(value.c_str());
    }
    if (key.rfind("packets.packet.", 0) == 0) {
      const std::string field = key.substr(key.find('.', 15) + 1);
      if (field == "stream_index") packetStream = std::atoi(value.c_str());
      // ASF gives its video packets a decoding time only.
      if (field == "pts_time") pendingPts = value;
      if (field == "dts_time" && packetStream >= 0)
        streams[packetStream].pts.push_back(
            std::atof(pendingPts == "N/A" ? value.c_str() : pendingPts.c_str()));
    }
  }
  for (auto& [i, s] : streams) probe.streams.push_back(std::move(s));
  probe.ok = true;
  return probe;
}

bool StrictlyIncreasing(const std::vector<double>& pts) {
  for (size_t i = 1; i < pts.size(); ++i)
    if (!(pts[i] > pts[i - 1])) return false;
  return !pts.empty();
}

namespace {

// Decodes the file's first stream of `type`, handing each frame with its
// time in seconds.
template <class F>
void decodeStream(const std::string& path, AVMediaType type, F&& onFrame) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return;
  ff::Input input(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return;
  const int index = av_find_best_stream(raw, type, -1, -1, nullptr, 0);
  if (index < 0) return;
  AVStream* st = raw->streams[index];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  ff::CodecContext ctx(avcodec_alloc_context3(codec));
  if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0 ||
      avcodec_open2(ctx.get(), codec, nullptr) < 0)
    return;
  ff::Packet pkt = ff::MakePacket();
  ff::Frame frame = ff::MakeFrame();
  auto drain = [&] {
    while (avcodec_receive_frame(ctx.get(), frame.get()) >= 0) {
      const int64_t ts = frame->best_effort_timestamp;
      onFrame(frame.get(), ts == AV_NOPTS_VALUE ? 0.0 : ts * av_q2d(st->time_base));
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(raw, pkt.get()) >= 0) {
    if (pkt->stream_index == index && avcodec_send_packet(ctx.get(), pkt.get()) >= 0) drain();
    av_packet_unref(pkt.get());
  }
  avcodec_send_packet(ctx.get(), nullptr);
  drain();
}

}  // namespace

std::vector<double> FlashTimes(const std::string& path, double luma) {
  std::vector<double> times;
  bool bright = false;
  decodeStream(path, AVMEDIA_TYPE_VIDEO, [&](AVFrame* f, double t) {
    double sum = 0;
    for (int y = 0; y < f->height; y += 4)
      for (int x = 0; x < f->width; x += 4) sum += f->data[0][y * f->linesize[0] + x];
    const double mean = sum / ((f->height / 4 + 1) * (f->width / 4 + 1));
    const bool now = mean > luma;
    if (now && !bright) times.push_back(t);
    bright = now;
  });
  return times;
}

std::vector<double> BeepTimes(const std::string& path, double rms) {
  std::vector<double> times;
  bool loud = false;
  decodeStream(path, AVMEDIA_TYPE_AUDIO, [&](AVFrame* f, double t) {
    if (f->format != AV_SAMPLE_FMT_FLTP) return;
    const auto* s = reinterpret_cast<const float*>(f->data[0]);
    const int window = f->sample_rate / 100;
    for (int i = 0; i + window <= f->nb_samples; i += window) {
      double e = 0;
      for (int j = 0; j < window; ++j) e += double(s[i + j]) * s[i + j];
      const bool now = std::sqrt(e / window) > rms;
      if (now && !loud) times.push_back(t + double(i) / f->sample_rate);
      loud = now;
    }
  });
  return times;
}

}  // namespace recordingtest
