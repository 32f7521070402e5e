#include "client/media/camera/CIpCamera.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "client/media/camera/OnvifUri.h"
#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "common/records/VideoRecord.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ResamplerFreer {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

uint8_t CodecFlag(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_H264:
      return VideoCodecTag::H264;
    case AV_CODEC_ID_HEVC:
      return VideoCodecTag::Hevc;
    default:
      return VideoCodecTag::Mpeg4;
  }
}

// A blocked open or read ends when the owner stops the thread.
int Interrupted(void* thread) { return static_cast<sys::WorkerThread*>(thread)->StopRequested() ? 1 : 0; }

std::string ErrorText(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return text;
}

// The camera's sound: decoded and resampled to 16 kHz mono, handed on in
// whole blocks.
class AudioPath {
 public:
  bool Open(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
      std::fprintf(stderr, "codec not found\n");
      return false;
    }
    m_decoder.reset(avcodec_alloc_context3(codec));
    // All of the stream's parameters, its extra data whole.
    if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(m_decoder.get(), codec, nullptr) < 0) {
      std::fprintf(stderr, "could not open codec\n");
      return false;
    }
    m_frame.reset(av_frame_alloc());
    return m_frame != nullptr;
  }

  void Push(const AVPacket* packet, CIpCamera::Sink& sink) {
    if (avcodec_send_packet(m_decoder.get(), packet) < 0) return;
    while (avcodec_receive_frame(m_decoder.get(), m_frame.get()) == 0) {
      if (!resampler()) return;
      const int room = swr_get_out_samples(m_resampler.get(), m_frame->nb_samples);
      if (room <= 0) continue;
      m_out.resize(static_cast<size_t>(room));
      uint8_t* out[] = {reinterpret_cast<uint8_t*>(m_out.data())};
      const int got = swr_convert(m_resampler.get(), out, room,
                                  const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples);
      if (got <= 0) continue;
      m_block.insert(m_block.end(), m_out.begin(), m_out.begin() + got);
      size_t used = 0;
      for (; m_block.size() - used >= CIpCamera::kAudioBlockSamples; used += CIpCamera::kAudioBlockSamples)
        sink.AudioBlock(std::span<const int16_t>(m_block.data() + used, CIpCamera::kAudioBlockSamples));
      m_block.erase(m_block.begin(), m_block.begin() + static_cast<std::ptrdiff_t>(used));
    }
  }

 private:
  // Made for the first frame's layout, format and rate.
  bool resampler() {
    if (m_resampler) return true;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // Zeroed: the copy frees what the destination held first.
    AVChannelLayout in{};
    if (av_channel_layout_copy(&in, &m_frame->ch_layout) < 0) return false;
    if (in.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, in.nb_channels);
    SwrContext* s = nullptr;
    const int err =
        swr_alloc_set_opts2(&s, &mono, AV_SAMPLE_FMT_S16, CIpCamera::kAudioRate, &in,
                            static_cast<AVSampleFormat>(m_frame->format), m_frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    m_resampler.reset(s);
    if (err < 0 || swr_init(s) < 0) m_resampler.reset();
    return m_resampler != nullptr;
  }

  std::unique_ptr<AVCodecContext, CodecFreer> m_decoder;
  std::unique_ptr<AVFrame, FrameFreer> m_frame;
  std::unique_ptr<SwrContext, ResamplerFreer> m_resampler;
  std::vector<int16_t> m_out, m_block;
};

}  // namespace

std::string MaskUserInfo(const std::string& address) {
  const size_t start = address.find("//");
  if (start == std::string::npos) return address;
  const size_t from = start + 2;
  const size_t end = address.find_first_of("/?#", from);
  const size_t at = address.rfind('@', end == std::string::npos ? std::string::npos : end);
  if (at == std::string::npos || at < from) return address;
  return address.substr(0, from) + "***" + address.substr(at);
}

std::span<const uint8_t> CIpCamera::VideoPacket::Payload() const {
  return record.size() > sizeof(MediaHeader) ? record.subspan(sizeof(MediaHeader))
                                             : std::span<const uint8_t>();
}

CIpCamera::CIpCamera(Sink& sink, std::string ownName) : m_sink(sink), m_ownName(std::move(ownName)) {}

CIpCamera::~CIpCamera() { Stop(); }

bool CIpCamera::Start(const std::string& address, const std::string& user, const std::string& password) {
  if (m_thread.Running()) return false;
  m_address = address.substr(0, kAddressLimit);
  m_openAddress = WithKeptPassword(m_address, user, password);
  return m_thread.Start([this](sys::WorkerThread& self) { receive(self); });
}

void CIpCamera::Stop() {
  m_audioReady = false;
  m_thread.Stop();
  m_found.clear();
}

void CIpCamera::receive(sys::WorkerThread& self) {
  static std::once_flag network;
  std::call_once(network, [] { avformat_network_init(); });
  const std::string shown = MaskUserInfo(m_address);
  struct Ending {
    Sink& sink;
    ~Ending() { sink.Ended(); }
  } ending{m_sink};

  std::unique_ptr<AVFormatContext, InputCloser> input;
  {
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return;
    raw->interrupt_callback = {&Interrupted, &self};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "buffer_size", "5024000", 0);
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    av_dict_set(&options, "timeout", "10000000", 0);  // 10 s for each socket read, in microseconds
    int err = avformat_open_input(&raw, m_openAddress.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (err >= 0) input.reset(raw);
    if (err >= 0) err = avformat_find_stream_info(raw, nullptr);
    if (err < 0) {
      if (self.StopRequested()) return;
      std::fprintf(stderr, "rtsp: %s: %s\n", shown.c_str(), ErrorText(err).c_str());
      m_sink.OpenFailed(true);
      return;
    }
  }
  m_sink.SystemMessage(kOpened);
  for (unsigned i = 0; i < input->nb_streams; ++i)
    av_dump_format(input.get(), static_cast<int>(i), shown.c_str(), 0);

  int video = -1, audio = -1;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVMediaType type = input->streams[i]->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO) video = static_cast<int>(i);
    if (type == AVMEDIA_TYPE_AUDIO) audio = static_cast<int>(i);
  }
  AudioPath sound;
  if (audio >= 0) {
    m_audioReady = sound.Open(input->streams[audio]);
    if (!m_audioReady) m_sink.SystemMessage(kNoAudioDecoder);
  }
  if (video < 0) {
    m_audioReady = false;
    m_sink.OpenFailed(false);
    return;
  }
  const AVStream* videoStream = input->streams[video];
  const AVCodecParameters* videoParameters = videoStream->codecpar;
  const uint8_t codec = CodecFlag(videoParameters->codec_id);
  {
    VideoFormat format;
    format.codec = codec;
    format.codecId = videoParameters->codec_id;
    format.width = videoParameters->width;
    format.height = videoParameters->height;
    if (videoParameters->extradata && videoParameters->extradata_size > 0)
      format.extradata.assign(videoParameters->extradata,
                              videoParameters->extradata + videoParameters->extradata_size);
    const AVRational rate =
        videoStream->avg_frame_rate.num > 0 ? videoStream->avg_frame_rate : videoStream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
      format.frameRateNum = rate.num;
      format.frameRateDen = rate.den;
    }
    m_sink.VideoStarted(format);
  }
  const auto microseconds = [tb = videoStream->time_base](int64_t t) {
    return t == AV_NOPTS_VALUE ? kNoTime : av_rescale_q(t, tb, AVRational{1, 1000000});
  };

  std::vector<uint8_t> record(sizeof(MediaHeader) + kPacketLimit);
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  while (packet && !self.StopRequested()) {
    const int err = av_read_frame(input.get(), packet.get());
    if (err == AVERROR(EAGAIN)) continue;
    if (err < 0) {
      if (!self.StopRequested()) std::printf("Could not read frame (error '%s')\n", ErrorText(err).c_str());
      break;
    }
    if (packet->stream_index == video && packet->size > 0) {
      const size_t size = static_cast<size_t>(packet->size);
      if (size >= kPacketLimit) {
        m_sink.SystemMessage(kTooLarge);
      } else {
        m_sequence = NextVideoSequence(m_sequence);
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        const MediaHeader h = VideoDataHeader(m_ownName, m_sequence, key, videoParameters->width, codec);
        std::memcpy(record.data(), &h, sizeof h);
        std::memcpy(record.data() + sizeof h, packet->data, size);
        VideoPacket sent;
        sent.record = std::span<const uint8_t>(record.data(), sizeof h + size);
        sent.codec = codec;
        sent.sequence = m_sequence;
        sent.key = key;
        sent.ptsUs = microseconds(packet->pts);
        sent.dtsUs = microseconds(packet->dts);
        m_sink.VideoRecord(sent);
      }
    } else if (packet->stream_index == audio && m_audioReady) {
      sound.Push(packet.get(), m_sink);
    }
    av_packet_unref(packet.get());
  }
  m_audioReady = false;
}
