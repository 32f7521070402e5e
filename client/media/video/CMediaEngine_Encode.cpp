// CMediaEngine: the camera and screen encoders and the brightening filter.
#include <cstdio>
#include <cstring>

#include "client/media/video/CMediaEngine.h"
#include "client/media/video/MediaHost.h"
#include "client/media/video/MediaLog.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace {

constexpr const char* kCodecFailure = "编码初始化出错";

const AVCodec* h264Encoder() {
  if (const AVCodec* c = avcodec_find_encoder_by_name("libx264")) return c;
  return avcodec_find_encoder(AV_CODEC_ID_H264);
}

}  // namespace

bool CMediaEngine::OpenCamera(int deviceNumber, int* width, int* height, const std::string& codecName,
                              int bitRate, int frameRate, int quantiserOffset, bool vbr, bool probe,
                              bool mjpeg, bool mirror) {
  m_codecKind.store(CodecKindFromName(codecName, m_codecKind.load()));
  m_bitRate = bitRate;
  m_frameRate = frameRate;
  Grabber().SetMjpeg(mjpeg);
  Grabber().SetMirror(mirror);
  const int r = m_graph.Open(deviceNumber, width, height, frameRate, probe, mjpeg);
  if (r != CCaptureGraph::kOk) {
    if (r != CCaptureGraph::kFormatProblem) m_graph.Close();
    return false;
  }
  if (!OpenCameraEncoder(*width, *height, codecName, bitRate, frameRate, quantiserOffset, vbr)) {
    m_graph.Close();
    return false;
  }
  return true;
}

bool CMediaEngine::OpenCameraEncoder(int width, int height, const std::string& codecName, int bitRate,
                                     int frameRate, int quantiserOffset, bool vbr) {
  m_codecKind.store(CodecKindFromName(codecName, m_codecKind.load()));
  // Both names send H.264: receivers decode the camera as kind 1.
  const AVCodec* codec = h264Encoder();
  if (!codec) {
    media_log::Debug("codec not found\n");
    if (m_host) m_host->PostSystemMessage(kCodecFailure);
    return false;
  }
  m_screenEncoder = false;
  m_vbr = vbr;
  m_quantiserOffset = quantiserOffset;
  return openEncoder(codec, width, height, bitRate, frameRate, frameRate);
}

bool CMediaEngine::OpenScreenEncoder(int width, int height, const std::string& codecName, int bitRate,
                                     int frameRate, int quantiserMode) {
  const int kind = CodecKindFromName(codecName, m_codecKind.load());
  m_codecKind.store(kind);
  const AVCodec* codec = kind == codec_kind::kMpeg4 ? avcodec_find_encoder(AV_CODEC_ID_MPEG4) : h264Encoder();
  if (!codec) {
    media_log::Debug("codec not found\n");
    if (m_host) m_host->PostSystemMessage(kCodecFailure);
    return false;
  }
  m_screenQuantiser = ScreenQuantiser(quantiserMode, frameRate, width);
  m_screenEncoder = true;
  return openEncoder(codec, width, height, bitRate, frameRate, 4 * frameRate);
}

void CMediaEngine::CloseEncoder() {
  m_encoder.reset();
  m_encoderFrame.reset();
  m_encoderPacket.reset();
  m_encoderWidth = m_encoderHeight = 0;
}

bool CMediaEngine::openEncoder(const AVCodec* codec, int width, int height, int bitRate, int frameRate,
                               int gop) {
  if (m_encoder) {
    media_log::Debug("the encoder is open already\n");
    return false;
  }
  m_bitRate = bitRate;
  m_frameRate = frameRate;
  ff::CodecContext ctx(avcodec_alloc_context3(codec));
  if (!ctx || width <= 0 || height <= 0 || frameRate <= 0) {
    media_log::Debug("could not open codec\n");
    if (m_host) m_host->PostSystemMessage(kCodecFailure);
    return false;
  }
  if (m_screenEncoder) ctx->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  ctx->width = width;
  ctx->height = height;
  ctx->time_base = {1, frameRate};
  ctx->framerate = {frameRate, 1};
  ctx->codec_type = AVMEDIA_TYPE_VIDEO;
  ctx->gop_size = gop;
  ctx->max_b_frames = 0;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->bit_rate = bitRate;
  ctx->thread_count = EncoderThreads(width, height);
  if (m_screenEncoder) {
    if (m_screenQuantiser) ctx->qmin = ctx->qmax = *m_screenQuantiser;
  } else if (m_vbr) {
    ctx->rc_min_rate = ctx->rc_max_rate = bitRate;
    ctx->bit_rate_tolerance = bitRate;
    ctx->rc_buffer_size = bitRate;
    ctx->rc_initial_buffer_occupancy = ctx->rc_buffer_size * 3 / 4;
  } else {
    const Quantisers q = CameraQuantisers(width, m_quantiserOffset);
    ctx->qmin = q.qmin;
    ctx->qmax = q.qmax;
  }
  if (ctx->priv_data) {
    av_opt_set(ctx->priv_data, "preset", "superfast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
  }
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
    media_log::Debug("could not open codec\n");
    if (m_host) m_host->PostSystemMessage(kCodecFailure);
    return false;
  }
  m_encoderFrame = ff::MakeFrame();
  m_encoderPacket = ff::MakePacket();
  m_encoderFrame->format = AV_PIX_FMT_YUV420P;
  m_encoderFrame->width = width;
  m_encoderFrame->height = height;
  m_yuv.assign(size_t(width) * height * 3 / 2 + MediaPacket::kPadding, 0);
  m_encoderWidth = width;
  m_encoderHeight = height;
  m_encoder = std::move(ctx);
  return true;
}

int CMediaEngine::EncodeCameraFrame(uint8_t* out, int capacity, const uint8_t* bgr, int* keyFrame,
                                    bool brighten) {
  return encode(out, capacity, bgr, keyFrame, brighten);
}

int CMediaEngine::EncodeScreenFrame(uint8_t* out, int capacity, const uint8_t* bgr, int* keyFrame) {
  return encode(out, capacity, bgr, keyFrame, false);
}

int CMediaEngine::encode(uint8_t* out, int capacity, const uint8_t* bgr, int* keyFrame, bool brighten) {
  if (!m_encoder || !bgr || !out) return 0;
  // While the own recording runs, frames are paced and stamped for it.
  bool forceKey = false;
  const int64_t stamp = stampFrame(&forceKey);
  if (stamp == -1) return 0;
  const int w = m_encoderWidth, h = m_encoderHeight;
  AVFrame* frame = m_encoderFrame.get();
  frame->data[0] = m_yuv.data();
  frame->data[1] = m_yuv.data() + size_t(w) * h;
  frame->data[2] = m_yuv.data() + size_t(w) * h * 5 / 4;
  frame->linesize[0] = w;
  frame->linesize[1] = frame->linesize[2] = w / 2;
  m_bgrToYuv.reset(sws_getCachedContext(m_bgrToYuv.release(), w, h, AV_PIX_FMT_BGR24, w, h,
                                        AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!m_bgrToYuv) return 0;
  const uint8_t* src[1] = {bgr};
  int srcStride[1] = {w * 3};
  sws_scale(m_bgrToYuv.get(), src, srcStride, 0, h, frame->data, frame->linesize);
  frame->pts = m_pts++;
  // The recording's first picture is a key frame, so its file starts playable.
  frame->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  if (stamp >= 0) m_pendingStamps[frame->pts % 16] = PendingStamp{frame->pts, stamp};

  AVFrame* toEncode = frame;
  if (brighten) {
    if (!m_brightenGraph || m_brightenWidth != w) buildBrighteningGraph();
    if (m_brightenReady) {
      if (av_buffersrc_add_frame_flags(m_brightenSource, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
        std::fputs("Error while add frame.\n", stdout);
      } else {
        if (!m_filtered) m_filtered = ff::MakeFrame();
        av_frame_unref(m_filtered.get());
        if (av_buffersink_get_frame(m_brightenSink, m_filtered.get()) >= 0) {
          m_filtered->pts = frame->pts;
          m_filtered->pict_type = frame->pict_type;
          toEncode = m_filtered.get();
        }
      }
    }
  }
  if (avcodec_send_frame(m_encoder.get(), toEncode) < 0) return 0;
  AVPacket* pkt = m_encoderPacket.get();
  if (avcodec_receive_packet(m_encoder.get(), pkt) < 0) return 0;
  int size = pkt->size;
  if (PendingStamp& p = m_pendingStamps[pkt->pts % 16]; pkt->pts >= 0 && p.encoderPts == pkt->pts) {
    writeOwnVideo(pkt, p.stamp);
    p = PendingStamp{};
  }
  if (keyFrame) *keyFrame = (pkt->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
  if (size > capacity) {
    // The caller's buffer cannot hold it: dropped, never written past.
    m_oversizeDrops.fetch_add(1);
    media_log::Debug("encoded packet of %d bytes beyond %d: dropped\n", size, capacity);
    size = 0;
  } else {
    std::memcpy(out, pkt->data, size_t(size));
  }
  av_packet_unref(pkt);
  return size;
}

bool CMediaEngine::buildBrighteningGraph() {
  m_brightenGraph.reset(avfilter_graph_alloc());
  m_brightenReady = false;
  m_brightenSource = m_brightenSink = nullptr;
  m_brightenWidth = m_encoderWidth;
  if (!m_brightenGraph) return false;
  char args[256];
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                m_encoderWidth, m_encoderHeight, int(AV_PIX_FMT_YUV420P), m_encoder->time_base.num,
                m_encoder->time_base.den,
                m_encoder->sample_aspect_ratio.num > 0 ? m_encoder->sample_aspect_ratio.num : 1,
                m_encoder->sample_aspect_ratio.den > 0 ? m_encoder->sample_aspect_ratio.den : 1);
  if (avfilter_graph_create_filter(&m_brightenSource, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                   m_brightenGraph.get()) < 0) {
    std::fputs("Cannot create buffer source\n", stdout);
    return false;
  }
  if (avfilter_graph_create_filter(&m_brightenSink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                   nullptr, m_brightenGraph.get()) < 0) {
    std::fputs("Cannot create buffer sink\n", stdout);
    return false;
  }
  const enum AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
  if (av_opt_set_int_list(m_brightenSink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0) {
    av_log(nullptr, AV_LOG_ERROR, "Cannot set output pixel format\n");
    return false;
  }
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  bool ok = outputs && inputs;
  if (ok) {
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_brightenSource;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_brightenSink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    ok = avfilter_graph_parse_ptr(m_brightenGraph.get(), "curves=preset=lighter", &inputs, &outputs,
                                  nullptr) >= 0 &&
         avfilter_graph_config(m_brightenGraph.get(), nullptr) >= 0;
  }
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  m_brightenReady = ok;
  return ok;
}
