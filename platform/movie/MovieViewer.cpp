#include "movie/MovieViewer.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "audio/AudioDevices.h"
#include "movie/FfmpegOwners.h"
#include "movie/MoviePicture.h"
#include "movie/MovieSound.h"

namespace movie {

struct ViewerDecoders {
  CodecPtr video, audio;
  MoviePicture picture;
  MovieSound sound;
  PacketPtr packet{av_packet_alloc()};
  FramePtr frame{av_frame_alloc()};
};

namespace {

constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 8;
// Sound queued ahead of the sink beyond this is dropped: a viewer that
// fell behind catches up instead of lagging ever more.
constexpr double kMaxQueuedSoundSeconds = 1.0;

// A decoder for `codec` of `type` from outside values; null when the id is
// not a decoder of that type or it does not open.
CodecPtr MakeDecoder(AVMediaType type, int codec, const uint8_t* data, int length,
                     const std::function<void(AVCodecParameters&)>& fill) {
  const AVCodec* c = avcodec_find_decoder(static_cast<AVCodecID>(codec));
  if (!c || c->type != type) return nullptr;
  ParametersPtr par(avcodec_parameters_alloc());
  if (!par) return nullptr;
  par->codec_type = type;
  par->codec_id = c->id;
  fill(*par);
  const int n = std::clamp(length, 0, MOVIE_CODEC_DATA_MAX);
  if (data && n > 0) {
    par->extradata = static_cast<uint8_t*>(av_mallocz(n + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return nullptr;
    std::memcpy(par->extradata, data, n);
    par->extradata_size = n;
  }
  // The viewer shows each picture as it comes: no pictures held back.
  return OpenDecoder(*par, type == AVMEDIA_TYPE_AUDIO ? 1 : 0, type == AVMEDIA_TYPE_VIDEO);
}

}  // namespace

MovieViewer::MovieViewer(bool withSound) : m_withSound(withSound) {}

MovieViewer::~MovieViewer() { Close(); }

void MovieViewer::InitAudio(int codec, int rate, int channels, int sampleFormat, const uint8_t* data,
                            int length, int frameSize, int outputDevice) {
  CodecPtr decoder;
  if (rate > 0 && rate <= kMaxRate && channels > 0 && channels <= kMaxChannels)
    decoder = MakeDecoder(AVMEDIA_TYPE_AUDIO, codec, data, length, [&](AVCodecParameters& p) {
      p.sample_rate = rate;
      av_channel_layout_default(&p.ch_layout, channels);
      p.format = sampleFormat >= 0 && sampleFormat < AV_SAMPLE_FMT_NB ? sampleFormat : -1;
      p.frame_size = std::max(0, frameSize);
    });
  std::string sink;
  std::vector<audio::DeviceInfo> sinks;
  if (decoder && outputDevice >= 0 && audio::ListDevices(audio::DeviceKind::Sink, sinks) &&
      static_cast<size_t>(outputDevice) < sinks.size())
    sink = sinks[outputDevice].name;
  {
    sys::MutexLock guard(m_decodeLock);
    if (!m_decoders) m_decoders = std::make_unique<ViewerDecoders>();
    m_decoders->audio = std::move(decoder);
    m_decoders->sound.Close();
    if (m_decoders->audio && m_withSound) m_decoders->sound.Open(sink, MovieSound::kNetwork);
  }
  {
    sys::MutexLock guard(m_lock);
    m_hasAudio = true;
  }
  sys::MutexLock order(m_threadLock);
  if (!m_thread.Running()) m_thread.Start([this](sys::WorkerThread& w) { run(w); });
}

bool MovieViewer::InitVideo(int codec, int width, int height, const uint8_t* data, int length,
                            const ReelviewSink* sink) {
  CodecPtr decoder;
  if (width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide)
    decoder = MakeDecoder(AVMEDIA_TYPE_VIDEO, codec, data, length, [&](AVCodecParameters& p) {
      p.width = width;
      p.height = height;
    });
  const bool made = decoder != nullptr;
  {
    sys::MutexLock guard(m_decodeLock);
    if (!m_decoders) m_decoders = std::make_unique<ViewerDecoders>();
    m_decoders->video = std::move(decoder);
    m_decoders->picture = MoviePicture();
  }
  {
    sys::MutexLock guard(m_lock);
    m_hasVideo = true;
    m_videoWaitsForKey = true;
    std::erase_if(m_queue, [](const Packet& p) { return p.video; });
  }
  {
    sys::MutexLock order(m_threadLock);
    if (!m_thread.Running()) m_thread.Start([this](sys::WorkerThread& w) { run(w); });
  }
  if (made && sink && sink->post) sink->post(sink->context, REELVIEW_SHOWWINDOW, width, height);
  return made;
}

void MovieViewer::push(Packet packet) {
  sys::MutexLock guard(m_lock);
  if (packet.video) {
    if (!m_hasVideo) return;
    if (m_videoWaitsForKey && !packet.key) return;
    m_videoWaitsForKey = false;
  } else if (!m_hasAudio) {
    return;
  }
  if (m_queue.size() >= kMaxQueued) {
    if (packet.video) m_videoWaitsForKey = true;
    return;
  }
  m_queue.push_back(std::move(packet));
  m_wake.NotifyOne();
}

void MovieViewer::Audio(const uint8_t* data, int length) {
  if (!data || length <= 0 || length > MOVIE_AUDIO_PACKET_MAX) return;
  push(Packet{false, false, std::vector<uint8_t>(data, data + length)});
}

void MovieViewer::Video(const uint8_t* data, int length, bool keyFrame) {
  if (!data || length <= 0 || length > MOVIE_VIDEO_PACKET_MAX) {
    // A packet that cannot be taken is a lost one.
    sys::MutexLock guard(m_lock);
    m_videoWaitsForKey = true;
    return;
  }
  push(Packet{true, keyFrame, std::vector<uint8_t>(data, data + length)});
}

void MovieViewer::SetSurface(render::VideoSurface* surface) {
  sys::MutexLock guard(m_decodeLock);
  m_surface = surface;
}

void MovieViewer::Close() {
  {
    sys::MutexLock order(m_threadLock);
    m_thread.RequestStop();
    {
      sys::MutexLock guard(m_lock);
      m_wake.NotifyAll();
    }
    m_thread.Join();
  }
  {
    sys::MutexLock guard(m_lock);
    m_queue.clear();
    m_hasAudio = m_hasVideo = false;
    m_videoWaitsForKey = true;
  }
  sys::MutexLock guard(m_decodeLock);
  m_decoders.reset();
  m_surface = nullptr;
}

int MovieViewer::Pictures() {
  sys::MutexLock guard(m_decodeLock);
  return m_pictures;
}

int MovieViewer::SoundFrames() {
  sys::MutexLock guard(m_decodeLock);
  return m_soundFrames;
}

void MovieViewer::run(sys::WorkerThread& worker) {
  while (!worker.StopRequested()) {
    Packet p;
    {
      sys::MutexLock guard(m_lock);
      while (m_queue.empty() && !worker.StopRequested())
        m_wake.WaitFor(m_lock, std::chrono::milliseconds(50));
      if (m_queue.empty()) continue;
      p = std::move(m_queue.front());
      m_queue.pop_front();
      m_busy = true;
    }
    decode(p);
    sys::MutexLock guard(m_lock);
    m_busy = false;
    m_wake.NotifyAll();
  }
}

bool MovieViewer::WaitDrained(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  sys::MutexLock guard(m_lock);
  while (!m_queue.empty() || m_busy) {
    if (std::chrono::steady_clock::now() >= end) return false;
    m_wake.WaitFor(m_lock, std::chrono::milliseconds(5));
  }
  return true;
}

void MovieViewer::decode(const Packet& p) {
  {
    sys::MutexLock guard(m_decodeLock);
    if (!m_decoders || !m_decoders->packet || !m_decoders->frame) return;
    ViewerDecoders& d = *m_decoders;
    AVCodecContext* decoder = p.video ? d.video.get() : d.audio.get();
    if (!decoder) return;
    if (!p.video && d.sound.Queued() > kMaxQueuedSoundSeconds) return;
    // The packet's own padded copy: decoders read a little past the end.
    if (av_new_packet(d.packet.get(), static_cast<int>(p.bytes.size())) < 0) return;
    std::memcpy(d.packet->data, p.bytes.data(), p.bytes.size());
    if (p.key) d.packet->flags |= AV_PKT_FLAG_KEY;
    const int sent = avcodec_send_packet(decoder, d.packet.get());
    av_packet_unref(d.packet.get());
    if (sent < 0) return;
    while (avcodec_receive_frame(decoder, d.frame.get()) >= 0) {
      if (p.video) {
        if (d.frame->width <= kMaxPictureSide && d.frame->height <= kMaxPictureSide && m_surface &&
            d.picture.Draw(*d.frame, *m_surface))
          ++m_pictures;
      } else {
        d.sound.Play(*d.frame);
        ++m_soundFrames;
      }
      av_frame_unref(d.frame.get());
    }
  }
}

}  // namespace movie
