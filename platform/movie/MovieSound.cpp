#include "movie/MovieSound.h"

#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

namespace movie {

CodecPtr OpenDecoder(const AVCodecParameters& par, int threads, bool lowDelay) {
  const AVCodec* codec = avcodec_find_decoder(par.codec_id);
  if (!codec) return nullptr;
  CodecPtr c(avcodec_alloc_context3(codec));
  if (!c || avcodec_parameters_to_context(c.get(), &par) < 0) return nullptr;
  c->thread_count = threads;
  if (lowDelay) {
    c->thread_type = FF_THREAD_SLICE;
    c->flags |= AV_CODEC_FLAG_LOW_DELAY;
  }
  if (avcodec_open2(c.get(), codec, nullptr) < 0) return nullptr;
  return c;
}

MovieSound::~MovieSound() { Close(); }

bool MovieSound::Open(const std::string& sink, audio::AudioOutput::Buffering buffering) {
  Close();
  return m_output.Start(sink, {}, buffering);
}

void MovieSound::Close() {
  m_output.Stop();
  m_resampler.reset();
  av_channel_layout_uninit(&m_layout);
  m_rate = 0;
  m_format = -1;
  m_pending.clear();
}

bool MovieSound::configure(const AVFrame& frame) {
  if (m_resampler && frame.sample_rate == m_rate && frame.format == m_format &&
      av_channel_layout_compare(&frame.ch_layout, &m_layout) == 0)
    return true;
  m_resampler.reset();
  if (frame.sample_rate <= 0 || frame.ch_layout.nb_channels <= 0) return false;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  AVChannelLayout in{};
  if (av_channel_layout_copy(&in, &frame.ch_layout) < 0) return false;
  SwrContext* s = nullptr;
  const int made =
      swr_alloc_set_opts2(&s, &mono, AV_SAMPLE_FMT_S16, audio::kRateHz, &in,
                          static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  if (made < 0) return false;
  ResamplerPtr r(s);
  if (swr_init(r.get()) < 0) return false;
  m_resampler = std::move(r);
  m_rate = frame.sample_rate;
  m_format = frame.format;
  av_channel_layout_uninit(&m_layout);
  av_channel_layout_copy(&m_layout, &frame.ch_layout);
  return true;
}

void MovieSound::Play(const AVFrame& frame) {
  if (!m_output.Running() || frame.nb_samples <= 0 || !configure(frame)) return;
  const int room = swr_get_out_samples(m_resampler.get(), frame.nb_samples);
  if (room <= 0) return;
  std::vector<uint8_t> out(static_cast<size_t>(room) * 2);
  uint8_t* outPlanes[1] = {out.data()};
  const int made = swr_convert(m_resampler.get(), outPlanes, room,
                               const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
  if (made <= 0) return;
  m_pending.insert(m_pending.end(), out.begin(), out.begin() + made * 2);
  size_t used = 0;
  while (m_pending.size() - used >= audio::kBlockBytes) {
    m_output.Write(m_pending.data() + used, audio::kBlockBytes);
    used += audio::kBlockBytes;
  }
  m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(used));
}

double MovieSound::Queued() const {
  return m_output.Pending() * double(audio::kBlockBytes) / (2.0 * audio::kRateHz);
}

void MovieSound::Flush() {
  m_pending.clear();
  if (m_resampler) swr_init(m_resampler.get());
}

}  // namespace movie
