#include "movie/MoviePusher.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "movie/FfmpegOwners.h"
#include "movie/MoviePicture.h"
#include "movie/MovieSound.h"

namespace movie {

namespace {

using Clock = std::chrono::steady_clock;

bool IsAnnexBCodec(AVCodecID id) { return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC; }

// The bitstream filter that makes H.264 or HEVC Annex B with the parameter
// sets before every key frame; null for other codecs.
FilterPtr AnnexBFilter(const AVStream& stream) {
  const char* name = stream.codecpar->codec_id == AV_CODEC_ID_H264 ? "h264_mp4toannexb" : "hevc_mp4toannexb";
  const AVBitStreamFilter* f = av_bsf_get_by_name(name);
  AVBSFContext* raw = nullptr;
  if (!f || av_bsf_alloc(f, &raw) < 0) return nullptr;
  FilterPtr b(raw);
  if (avcodec_parameters_copy(b->par_in, stream.codecpar) < 0) return nullptr;
  b->time_base_in = stream.time_base;
  if (av_bsf_init(b.get()) < 0) return nullptr;
  return b;
}

double Seconds(int64_t ts, const AVStream& s) {
  const int64_t start = s.start_time == AV_NOPTS_VALUE ? 0 : s.start_time;
  return static_cast<double>(ts - start) * av_q2d(s.time_base);
}

}  // namespace

void MoviePusher::SetSurface(render::VideoSurface* surface) {
  sys::MutexLock guard(m_surfaceLock);
  m_surface = surface;
}

void MoviePusher::Play(const std::string& path, bool mp3, const ReelpushSink* sink) {
  sys::MutexLock order(m_threadLock);
  m_thread.Stop();
  {
    sys::MutexLock guard(m_lock);
    m_mp3 = mp3;
    m_paused = false;
    m_duration = m_position = 0;
    m_seek.reset();
  }
  const ReelpushSink copy = sink ? *sink : ReelpushSink{nullptr, nullptr, nullptr};
  m_thread.Start([this, path, copy](sys::WorkerThread& worker) { run(path, copy, worker); });
}

void MoviePusher::Close() {
  sys::MutexLock order(m_threadLock);
  m_thread.RequestStop();
  {
    sys::MutexLock guard(m_lock);
    m_wake.NotifyAll();
  }
  m_thread.Join();
}

void MoviePusher::SetClosed(bool closed) {
  sys::MutexLock guard(m_lock);
  m_closed = closed;
  m_wake.NotifyAll();
}

void MoviePusher::SetRecordFile(bool on) {
  sys::MutexLock guard(m_lock);
  m_recordFile = on;
}

void MoviePusher::SetSendData(bool on) {
  sys::MutexLock guard(m_lock);
  m_sendData = on;
}

int MoviePusher::Duration() {
  sys::MutexLock guard(m_lock);
  return m_duration;
}

int MoviePusher::Position() {
  sys::MutexLock guard(m_lock);
  return m_position;
}

void MoviePusher::Seek(int seconds) {
  sys::MutexLock guard(m_lock);
  m_seek = std::max(0, seconds);
  m_position = *m_seek;
  m_wake.NotifyAll();
}

bool MoviePusher::Closed() {
  sys::MutexLock guard(m_lock);
  return m_closed;
}

bool MoviePusher::RecordFile() {
  sys::MutexLock guard(m_lock);
  return m_recordFile;
}

bool MoviePusher::Mp3() {
  sys::MutexLock guard(m_lock);
  return m_mp3;
}

void MoviePusher::TogglePause() {
  sys::MutexLock guard(m_lock);
  m_paused = !m_paused;
  m_wake.NotifyAll();
}

bool MoviePusher::waitUntil(Clock::time_point& due, Clock::time_point& base, sys::WorkerThread& worker) {
  sys::MutexLock guard(m_lock);
  for (;;) {
    if (worker.StopRequested() || m_closed || m_seek) return false;
    if (m_paused) {
      const auto from = Clock::now();
      while (m_paused && !worker.StopRequested() && !m_closed && !m_seek)
        m_wake.WaitFor(m_lock, std::chrono::milliseconds(50));
      const auto paused = Clock::now() - from;
      due += paused;
      base += paused;
      continue;
    }
    const auto now = Clock::now();
    if (now >= due) return true;
    m_wake.WaitFor(m_lock, std::min<Clock::duration>(due - now, std::chrono::milliseconds(50)));
  }
}

void MoviePusher::run(const std::string& path, ReelpushSink sink, sys::WorkerThread& worker) {
  auto send = [&](unsigned message, intptr_t value, const void* data) {
    if (sink.send) sink.send(sink.context, message, value, data);
  };
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "[Reelpush] %s\n", why.c_str());
    if (sink.notice) sink.notice(sink.context, why.c_str());
    send(REELPUSH_STOPPED, 0, nullptr);
  };

  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return fail("无法打开文件：" + path);
  FormatPtr format(raw);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return fail("无法读取文件的音视频信息：" + path);

  bool mp3;
  {
    sys::MutexLock guard(m_lock);
    mp3 = m_mp3;
  }
  int v = mp3 ? -1 : av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (v >= 0 && (format->streams[v]->disposition & AV_DISPOSITION_ATTACHED_PIC)) v = -1;
  int a = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  CodecPtr videoDecoder, audioDecoder;
  if (v >= 0 && !(videoDecoder = OpenDecoder(*format->streams[v]->codecpar))) v = -1;
  if (a >= 0 && !(audioDecoder = OpenDecoder(*format->streams[a]->codecpar, 1))) a = -1;
  if (v < 0 && a < 0) return fail("文件中没有可以播放的音频或视频：" + path);

  // The stream parameters, each half in the form the caller stores.
  MovieStreamInfo audioHalf{}, videoHalf{};
  videoHalf.isVideo = 1;
  FilterPtr annexB;
  if (a >= 0) {
    const AVCodecParameters& p = *format->streams[a]->codecpar;
    if (p.extradata_size > MOVIE_CODEC_DATA_MAX)
      return fail("音频的编码参数有" + std::to_string(p.extradata_size) + "字节，超过" +
                  std::to_string(MOVIE_CODEC_DATA_MAX) + "字节，无法发送：" + path);
    audioHalf.params.audioD = p.codec_id;
    audioHalf.params.audioA = p.sample_rate;
    audioHalf.params.audioB = p.ch_layout.nb_channels;
    audioHalf.params.audioC = p.format;
    audioHalf.params.audioE = p.frame_size;
    if (p.extradata_size > 0) std::memcpy(audioHalf.params.videoData, p.extradata, p.extradata_size);
    audioHalf.params.videoDataLength = std::max(0, p.extradata_size);
  }
  if (v >= 0) {
    const AVStream& s = *format->streams[v];
    const AVCodecParameters& p = *s.codecpar;
    if (IsAnnexBCodec(p.codec_id)) {
      if (!(annexB = AnnexBFilter(s))) return fail("无法转换视频的码流：" + path);
    } else if (p.extradata_size > MOVIE_CODEC_DATA_MAX) {
      return fail("视频的编码参数有" + std::to_string(p.extradata_size) + "字节，超过" +
                  std::to_string(MOVIE_CODEC_DATA_MAX) + "字节，无法发送：" + path);
    } else if (p.extradata_size > 0) {
      std::memcpy(videoHalf.params.videoData, p.extradata, p.extradata_size);
      videoHalf.params.videoDataLength = p.extradata_size;
    }
    videoHalf.params.videoA = p.codec_id;
    videoHalf.params.videoB = p.width;
    videoHalf.params.videoC = p.height;
  }

  {
    sys::MutexLock guard(m_lock);
    m_duration = format->duration > 0 ? static_cast<int>(format->duration / AV_TIME_BASE) : 0;
    m_position = 0;
  }
  MovieSound sound;
  if (a >= 0 && !sound.Open(""))
    std::fprintf(stderr, "[Reelpush] no sound: %s\n", "the sound server is not there");
  MoviePicture picture;
  auto videoPacket = std::make_unique<MovieVideoPacket>();
  auto audioPacket = std::make_unique<MovieAudioPacket>();

  send(REELPUSH_STREAMINFO, 0, &audioHalf);
  if (!mp3) send(REELPUSH_STREAMINFO, 0, &videoHalf);
  send(REELPUSH_STARTED, mp3 ? 1 : 0, nullptr);

  PacketPtr packet(av_packet_alloc()), filtered(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!packet || !filtered || !frame) return fail("内存不足");
  const int timed = v >= 0 ? v : a;  // the stream whose time is the position
  Clock::time_point base = Clock::now();
  bool rebase = true, atEnd = false;

  auto sending = [&] {
    sys::MutexLock guard(m_lock);
    return m_sendData && !m_closed;
  };
  auto decode = [&](AVCodecContext& decoder, const AVPacket& p, bool video) {
    if (avcodec_send_packet(&decoder, &p) < 0) return;
    while (avcodec_receive_frame(&decoder, frame.get()) >= 0) {
      if (video) {
        sys::MutexLock guard(m_surfaceLock);
        if (m_surface) picture.Draw(*frame, *m_surface);
      } else {
        sound.Play(*frame);
      }
      av_frame_unref(frame.get());
    }
  };
  auto handOverVideo = [&](AVPacket& p) {
    if (!annexB) {
      if (p.size > MOVIE_VIDEO_PACKET_MAX) return;
      std::memcpy(videoPacket->data, p.data, p.size);
      videoPacket->length = p.size;
      videoPacket->keyFrame = (p.flags & AV_PKT_FLAG_KEY) ? 1 : 0;
      send(REELPUSH_VIDEOPACKET, 0, videoPacket.get());
      return;
    }
    AVPacket* copy = av_packet_clone(&p);
    if (!copy || av_bsf_send_packet(annexB.get(), copy) < 0) {
      av_packet_free(&copy);
      return;
    }
    av_packet_free(&copy);
    while (av_bsf_receive_packet(annexB.get(), filtered.get()) >= 0) {
      if (filtered->size > 0 && filtered->size <= MOVIE_VIDEO_PACKET_MAX) {
        std::memcpy(videoPacket->data, filtered->data, filtered->size);
        videoPacket->length = filtered->size;
        videoPacket->keyFrame = (filtered->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
        send(REELPUSH_VIDEOPACKET, 0, videoPacket.get());
      }
      av_packet_unref(filtered.get());
    }
  };

  while (!worker.StopRequested()) {
    {
      sys::MutexLock guard(m_lock);
      if (m_closed) break;
      if (m_seek) {
        const int64_t target =
            int64_t(*m_seek) * AV_TIME_BASE + (format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time);
        m_seek.reset();
        av_seek_frame(format.get(), -1, target, AVSEEK_FLAG_BACKWARD);
        if (videoDecoder) avcodec_flush_buffers(videoDecoder.get());
        if (audioDecoder) avcodec_flush_buffers(audioDecoder.get());
        if (annexB) av_bsf_flush(annexB.get());
        sound.Flush();
        rebase = true;
        atEnd = false;
      }
      if (atEnd) {
        // The end of the file: nothing more until a seek or the close.
        m_wake.WaitFor(m_lock, std::chrono::milliseconds(50));
        continue;
      }
    }
    const int read = av_read_frame(format.get(), packet.get());
    if (read < 0) {
      atEnd = true;
      continue;
    }
    const int index = packet->stream_index;
    if ((index != v && index != a) || packet->size <= 0) {
      av_packet_unref(packet.get());
      continue;
    }
    const AVStream& s = *format->streams[index];
    const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    const double at = ts == AV_NOPTS_VALUE ? 0 : Seconds(ts, s);
    if (rebase) {
      base = Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at));
      rebase = false;
    }
    auto due = base + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at));
    if (!waitUntil(due, base, worker)) {
      av_packet_unref(packet.get());
      continue;
    }
    if (index == timed) {
      sys::MutexLock guard(m_lock);
      m_position = std::max(0, static_cast<int>(std::floor(at)));
    }
    if (index == v) {
      if (sending()) handOverVideo(*packet);
      decode(*videoDecoder, *packet, true);
    } else {
      if (sending() && packet->size <= MOVIE_AUDIO_PACKET_MAX) {
        std::memcpy(audioPacket->data, packet->data, packet->size);
        audioPacket->length = packet->size;
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : ts;
        audioPacket->streamValue = static_cast<int32_t>(std::lround(Seconds(pts, s) * 1000));
        audioPacket->streamByte = 0;
        send(REELPUSH_AUDIOPACKET, 0, audioPacket.get());
      }
      decode(*audioDecoder, *packet, false);
    }
    av_packet_unref(packet.get());
  }
}

}  // namespace movie
