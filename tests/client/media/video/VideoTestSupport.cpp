#include "VideoTestSupport.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace videotest {

void FakeHost::PostSystemMessage(const std::string& text) {
  std::lock_guard g(m_lock);
  m_messages.push_back(text);
}
void FakeHost::SendScreenSize(int width, int height, std::stop_token) {
  std::lock_guard g(m_lock);
  m_sizes.emplace_back(width, height);
}
void FakeHost::ShowMessage(const std::string& caption, const std::string& text) {
  std::lock_guard g(m_lock);
  m_boxes.emplace_back(caption, text);
}
std::vector<std::string> FakeHost::Messages() const {
  std::lock_guard g(m_lock);
  return m_messages;
}
std::vector<std::pair<int, int>> FakeHost::ScreenSizes() const {
  std::lock_guard g(m_lock);
  return m_sizes;
}
std::vector<std::pair<std::string, std::string>> FakeHost::Boxes() const {
  std::lock_guard g(m_lock);
  return m_boxes;
}

std::vector<uint8_t> Pattern(int width, int height, int index) {
  std::vector<uint8_t> p(size_t(width) * height * 3);
  const int bx = (index * 7) % std::max(1, width - 32), by = (index * 3) % std::max(1, height - 32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* px = &p[(size_t(y) * width + x) * 3];
      const bool block = x >= bx && x < bx + 32 && y >= by && y < by + 32;
      px[0] = block ? 255 : uint8_t(x * 255 / width);
      px[1] = block ? 255 : uint8_t(y * 255 / height);
      px[2] = block ? 0 : uint8_t((x + y + index * 4) & 0xFF);
    }
  return p;
}

namespace {

struct Ctx {
  AVCodecContext* c = nullptr;
  ~Ctx() { avcodec_free_context(&c); }
};

}  // namespace

std::vector<EncodedPacket> EncodeStream(const std::string& encoder, int width, int height, int frames,
                                        int gop) {
  std::vector<EncodedPacket> out;
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
  if (!codec) return out;
  Ctx ctx;
  ctx.c = avcodec_alloc_context3(codec);
  ctx.c->width = width;
  ctx.c->height = height;
  ctx.c->time_base = {1, 25};
  ctx.c->framerate = {25, 1};
  ctx.c->gop_size = gop;
  ctx.c->max_b_frames = 0;
  ctx.c->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx.c->bit_rate = 2000000;
  ctx.c->thread_count = 1;
  if (encoder == "libx264") {
    av_opt_set(ctx.c->priv_data, "preset", "superfast", 0);
    av_opt_set(ctx.c->priv_data, "tune", "zerolatency", 0);
  } else if (encoder == "libx265") {
    av_opt_set(ctx.c->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx.c->priv_data, "tune", "zerolatency", 0);
    av_opt_set(ctx.c->priv_data, "x265-params", "log-level=none:frame-threads=1:pools=none", 0);
  }
  if (avcodec_open2(ctx.c, codec, nullptr) < 0) return out;
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  av_frame_get_buffer(frame, 0);
  SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
  AVPacket* pkt = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(ctx.c, pkt) == 0) {
      out.push_back(
          {std::vector<uint8_t>(pkt->data, pkt->data + pkt->size), (pkt->flags & AV_PKT_FLAG_KEY) != 0});
      av_packet_unref(pkt);
    }
  };
  for (int i = 0; i < frames; ++i) {
    av_frame_make_writable(frame);
    const auto bgr = Pattern(width, height, i);
    const uint8_t* src[1] = {bgr.data()};
    int stride[1] = {width * 3};
    sws_scale(sws, src, stride, 0, height, frame->data, frame->linesize);
    frame->pts = i;
    avcodec_send_frame(ctx.c, frame);
    drain();
  }
  avcodec_send_frame(ctx.c, nullptr);
  drain();
  av_packet_free(&pkt);
  sws_freeContext(sws);
  av_frame_free(&frame);
  return out;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& bgr, int width, int height) {
  std::vector<uint8_t> out;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  Ctx ctx;
  ctx.c = avcodec_alloc_context3(codec);
  ctx.c->width = width;
  ctx.c->height = height;
  ctx.c->time_base = {1, 25};
  ctx.c->pix_fmt = AV_PIX_FMT_YUVJ420P;
  ctx.c->flags |= AV_CODEC_FLAG_QSCALE;
  ctx.c->global_quality = FF_QP2LAMBDA * 2;
  if (avcodec_open2(ctx.c, codec, nullptr) < 0) return out;
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUVJ420P;
  frame->width = width;
  frame->height = height;
  frame->quality = ctx.c->global_quality;
  av_frame_get_buffer(frame, 0);
  SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUVJ420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
  const uint8_t* src[1] = {bgr.data()};
  int stride[1] = {width * 3};
  sws_scale(sws, src, stride, 0, height, frame->data, frame->linesize);
  AVPacket* pkt = av_packet_alloc();
  if (avcodec_send_frame(ctx.c, frame) >= 0 && avcodec_receive_packet(ctx.c, pkt) == 0)
    out.assign(pkt->data, pkt->data + pkt->size);
  av_packet_free(&pkt);
  sws_freeContext(sws);
  av_frame_free(&frame);
  return out;
}

double Psnr(const std::vector<uint8_t>& bgrx, const std::vector<uint8_t>& bgr, int width, int height) {
  double se = 0;
  const size_t n = size_t(width) * height;
  if (bgrx.size() < n * 4 || bgr.size() < n * 3) return 0;
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = double(bgrx[i * 4 + c]) - double(bgr[i * 3 + c]);
      se += d * d;
    }
  const double mse = se / (double(n) * 3);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace videotest
