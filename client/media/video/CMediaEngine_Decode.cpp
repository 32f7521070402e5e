// CMediaEngine: the receive queues, the decode threads, the decoders by
// codec tag, VA-API hardware decoding and its fall-back to software.
#include <algorithm>
#include <cstring>

#include "client/media/video/CMediaEngine.h"
#include "client/media/video/ConvertYuv420ToRgb32.h"
#include "client/media/video/MediaHost.h"
#include "client/media/video/MediaLog.h"

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace {

// Set by the first picture any engine gives the hardware drawing path; from
// then on software pictures are scaled to their windows too.
std::atomic<bool> g_hardwareHasDrawn{false};

constexpr AVCodecID kDecoderIds[3] = {AV_CODEC_ID_MPEG4, AV_CODEC_ID_H264, AV_CODEC_ID_HEVC};

}  // namespace

void CMediaEngine::ResetHardwareDrawnForTesting() { g_hardwareHasDrawn.store(false); }

void CMediaEngine::MarkHardwareActiveForTesting() { m_hardwareActive.store(true); }

// --- Queues

bool CMediaEngine::admit(Queue& q, int sequence, char keyFrame, VideoLossCounters* counters,
                         const char* lossText) {
  if (q.waitingForKey) {
    if (keyFrame != 1) {
      if (counters) {
        counters->lostTotal.fetch_add(1);
        counters->lostInterval.fetch_add(1);
      }
      return false;
    }
    q.last = sequence;
    q.waitingForKey = false;
  }
  const bool inOrder = int64_t(sequence) == int64_t(q.last) + 1 || sequence == -1 || keyFrame == 1;
  if (!inOrder) {
    media_log::Debug("%s\n", lossText);
    if (counters) {
      counters->lostTotal.fetch_add(1);
      counters->lostInterval.fetch_add(1);
    }
    q.last = sequence;
    q.waitingForKey = true;
    return false;
  }
  return true;
}

CMediaEngine::Push CMediaEngine::PushVideoPacket(const uint8_t* data, int size, VideoLossCounters* counters,
                                                 const std::string& sender, int tag, int sequence,
                                                 char keyFrame) {
  if (!data || size <= 0) return Push::NotTaken;
  sys::MutexLock g(m_video.lock);
  if (!admit(m_video, sequence, keyFrame, counters, "丢包")) return Push::Lost;
  CPacketPool::Packet p = m_pool.Take(data, size);
  if (!p) return Push::NotTaken;
  p->tag = tag;
  p->keyFrame = keyFrame != 0;
  p->arrivalUs = now();
  std::memcpy(p->sender, sender.data(), std::min(sender.size(), sizeof p->sender - 1));
  if (m_video.packets.size() > kQueueLimit) {
    // last stays, so the next packet is a gap and the stream waits for a key frame.
    m_pool.GiveBack(std::move(p));
    media_log::Debug("视频队列已满\n");
    if (counters) counters->queueFull.fetch_add(1);
    return Push::QueueFull;
  }
  m_video.packets.push_back(std::move(p));
  m_video.last = sequence;
  m_video.cond.NotifyOne();
  return Push::Queued;
}

size_t CMediaEngine::VideoQueueLength() {
  sys::MutexLock g(m_video.lock);
  return m_video.packets.size();
}

void CMediaEngine::startScreenDecodeThread() {
  sys::MutexLock g(m_screenStart);
  if (m_screen.thread.Running() || m_stop.load()) return;
  m_screen.thread.Start([this](sys::WorkerThread&) { decodeThread(m_screen, true); });
}

int CMediaEngine::PushScreenPacket(const uint8_t* data, int size, int tag, int sequence, char keyFrame) {
  startScreenDecodeThread();
  sys::MutexLock g(m_screen.lock);
  if (!admit(m_screen, sequence, keyFrame, nullptr, "屏幕数据丢包")) return 0;
  CPacketPool::Packet p = m_pool.Take(data, size);
  if (!p) return 0;
  p->tag = tag;
  if (m_screen.packets.size() > kQueueLimit) {
    m_pool.GiveBack(std::move(p));
    media_log::Debug("屏幕数据队列已满\n");
    return 1;
  }
  m_screen.packets.push_back(std::move(p));
  m_screen.last = sequence;
  m_screen.cond.NotifyOne();
  return 1;
}

void CMediaEngine::decodeThread(Queue& q, bool screen) {
  while (!m_stop.load() && !q.stop.load()) {
    CPacketPool::Packet p;
    {
      sys::MutexLock l(q.lock);
      while (q.packets.empty() || m_hold.load()) {
        if (q.stop.load()) return;
        // Bounded, so a stopped engine's thread leaves even without a wake-up.
        q.cond.WaitFor(q.lock, std::chrono::milliseconds(100));
        if (m_stop.load()) return;
      }
      p = std::move(q.packets.front());
      q.packets.pop_front();
    }
    if (!p || p->size >= kMaxPayload) {
      m_pool.GiveBack(std::move(p));
      continue;
    }
    if (screen)
      decodeScreenPacket(*p);
    else
      decodeVideoPacket(*p);
    m_pool.GiveBack(std::move(p));
  }
}

// --- Decoders

ff::CodecContext CMediaEngine::makeDecoderContext(const AVCodec* codec, bool hardware) {
  ff::CodecContext ctx(avcodec_alloc_context3(codec));
  if (!ctx) return ctx;
  ctx->codec_type = AVMEDIA_TYPE_VIDEO;
  if (hardware && m_hardwareDevice && (codec->id == AV_CODEC_ID_H264 || codec->id == AV_CODEC_ID_HEVC)) {
    ctx->hw_device_ctx = av_buffer_ref(m_hardwareDevice.get());
    ctx->get_format = &CMediaEngine::getHardwareFormat;
    ctx->opaque = this;
  }
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) ctx.reset();
  return ctx;
}

bool CMediaEngine::openDecoders(bool hardware) {
  bool ok = true;
  // H.264 first, then MPEG-4 Part 2, then HEVC.
  for (int kind : {codec_kind::kH264, codec_kind::kMpeg4, codec_kind::kHevc}) {
    Decoder& d = m_decoders[kind];
    d.codec = avcodec_find_decoder(kDecoderIds[kind]);
    d.context = d.codec ? makeDecoderContext(d.codec, hardware) : nullptr;
    ok = ok && d.context;
  }
  if (hardware) m_transferFrame = ff::MakeFrame();
  if (!ok) {
    // The engine lives on without the decoder: its packets are not shown.
    media_log::Debug("could not open codec\n");
    if (m_host) m_host->PostSystemMessage("编码初始化出错");
  }
  return ok;
}

void CMediaEngine::initHardwareDecoding() {
  bool active = m_host && m_host->DecodeMode() != 0;
  if (active) {
    AVBufferRef* device = nullptr;
    if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0 || !device) {
      active = false;
      m_host->DisableHardwareDecoding();
      media_log::Debug("Cannot open the hardware device\n");
      m_host->PostSystemMessage("该机器不支持这类型硬件解码，已设置回软件解码");
    } else {
      m_hardwareDevice.reset(device);
    }
  }
  m_hardwareActive.store(active);
  openDecoders(active);
}

AVPixelFormat CMediaEngine::getHardwareFormat(AVCodecContext* ctx, const AVPixelFormat* formats) {
  for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
    if (*f != AV_PIX_FMT_VAAPI) continue;
    if (!ctx->hw_frames_ctx && ctx->hw_device_ctx) {
      ff::Buffer frames(av_hwframe_ctx_alloc(ctx->hw_device_ctx));
      if (frames) {
        auto* fc = reinterpret_cast<AVHWFramesContext*>(frames->data);
        fc->format = AV_PIX_FMT_VAAPI;
        fc->sw_format = AV_PIX_FMT_NV12;
        fc->width = ctx->coded_width;
        fc->height = ctx->coded_height;
        fc->initial_pool_size = 20;
        if (av_hwframe_ctx_init(frames.get()) >= 0) ctx->hw_frames_ctx = frames.release();
      }
    }
    return AV_PIX_FMT_VAAPI;
  }
  media_log::Debug("Failed to get HW surface format.\n");
  return AV_PIX_FMT_NONE;
}

void CMediaEngine::selectDecoder(int kind) {
  if (kind < 0 || kind > 2) return;
  m_currentDecoder = kind;
  m_decoderSelected = true;
}

void CMediaEngine::fallBackToSoftwareDecoding() {
  if (m_host) {
    m_host->DisableHardwareDecoding();
    m_host->PostSystemMessage("当前环境硬件解码失败，已自动切换回软件解码");
  }
  m_hardwareActive.store(false);
  // Every context made for the hardware is made again in software, not only
  // the current kind's: a later stream of the other kind would bring
  // hardware pictures the software path cannot draw.
  for (Decoder& d : m_decoders) {
    if (!d.context || !d.context->hw_device_ctx) continue;
    d.context = makeDecoderContext(d.codec, false);
    media_log::Debug(d.context ? "? 成功降级为软件解码！\n" : "? 降级为软件解码失败！\n");
  }
  selectDecoder(m_codecKind.load());
  m_failures = 0;
}

int CMediaEngine::decodeInto(AVCodecContext* ctx, AVPacket* pkt, const MediaPacket& packet, AVFrame* frame,
                             bool* got) {
  *got = false;
  pkt->data = packet.data;
  pkt->size = packet.size;
  const int sent = avcodec_send_packet(ctx, pkt);
  pkt->data = nullptr;
  pkt->size = 0;
  if (sent < 0 && sent != AVERROR(EAGAIN)) return decodeFailed(sent);
  const int r = avcodec_receive_frame(ctx, frame);
  if (r == 0) {
    *got = true;
    return packet.size;
  }
  if (r == AVERROR(EAGAIN)) return packet.size;
  return decodeFailed(r);
}

int CMediaEngine::decodeFailed(int result) {
  media_log::Debug("Error while decoding frame %d\n解码失败\n", result);
  m_decodeErrors.fetch_add(1);
  return result;
}

int CMediaEngine::displayScaleFlags(int sw, int sh, int tw, int th) {
  // Two-tap bilinear as the window's painter would: the wider filters of
  // the others blur thin strokes (a subtitle's) into the picture at a small
  // pane, and cost more (bicubic's widens with the reduction: 9 ms of a core
  // for a 720p picture into a 200-pixel pane).
  return sw == tw && sh == th ? SWS_BICUBIC : SWS_FAST_BILINEAR;
}

bool CMediaEngine::toDisplay(const AVFrame* frame, int tw, int th, ff::Sws& sws, int (&made)[5]) {
  const int sw = frame->width, sh = frame->height, fmt = frame->format;
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return false;
  sys::MutexLock g(m_displayLock);
  const size_t need = size_t(tw) * th * 4;
  if (m_display.size() < need + MediaPacket::kPadding) m_display.assign(need * 2 + MediaPacket::kPadding, 0);
  m_displayWidth = tw;
  m_displayHeight = th;
  if (!sws || made[0] != sw || made[1] != sh || made[2] != fmt || made[3] != tw || made[4] != th) {
    sws.reset(sws_getContext(sw, sh, AVPixelFormat(fmt), tw, th, AV_PIX_FMT_BGRA,
                             displayScaleFlags(sw, sh, tw, th), nullptr, nullptr, nullptr));
    made[0] = sw, made[1] = sh, made[2] = fmt, made[3] = tw, made[4] = th;
  }
  if (!sws) return false;
  uint8_t* dst[1] = {m_display.data()};
  int dstStride[1] = {tw * 4};
  const int rows = sws_scale(sws.get(), frame->data, frame->linesize, 0, sh, dst, dstStride);
  if (rows != th) {
    // The fixed-point converter writes the source's size: only when that is
    // the target's, and only for planar 4:2:0.
    if (fmt != AV_PIX_FMT_YUV420P || sw != tw || sh != th) return false;
    ConvertYuv420ToRgb32(frame->data[0], frame->linesize[0], frame->data[1], frame->data[2],
                         frame->linesize[1], m_display.data(), sw, sh);
  }
  return true;
}

void CMediaEngine::drawHardwarePicture(AVFrame* frame, const std::string& sender) {
  render::VideoSurface* window = m_renderer.GetWindow();
  if (!window) return;
  const render::Size ws = window->GetSize();
  AVFrame* picture = m_transferFrame.get();
  av_frame_unref(picture);
  if (av_hwframe_transfer_data(picture, frame, 0) < 0) {
    media_log::Debug("? 纹理指针为空！\n");
    return;
  }
  if (m_renderer.D3DWidth() != ws.width || m_renderer.D3DHeight() != ws.height) {
    m_renderer.ReleaseD3D();
    m_renderer.InitDirectDrawD3D(window, ws.width, ws.height);
  }
  if (m_renderer.D3DWidth() > 0 && !m_stop.load()) {
    const int tw = m_renderer.D3DWidth(), th = m_renderer.D3DHeight();
    const int* m = m_hardwareSwsMade;
    if (!m_hardwareSws || m[0] != picture->width || m[1] != picture->height || m[2] != picture->format ||
        m[3] != tw || m[4] != th) {
      m_hardwareSws.reset(sws_getContext(picture->width, picture->height, AVPixelFormat(picture->format), tw,
                                         th, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
      int made[5] = {picture->width, picture->height, picture->format, tw, th};
      std::copy(made, made + 5, m_hardwareSwsMade);
    }
    if (m_hardwareSws) {
      m_hardwareBuffer.resize(size_t(tw) * th * 4 + MediaPacket::kPadding);
      uint8_t* dst[1] = {m_hardwareBuffer.data()};
      int dstStride[1] = {tw * 4};
      sws_scale(m_hardwareSws.get(), picture->data, picture->linesize, 0, picture->height, dst, dstStride);
      m_renderer.DrawD3D(m_hardwareBuffer.data(), m_captionFlag.load() != 0, sender);
    }
  }
  av_frame_unref(picture);
}

int CMediaEngine::decodeVideoPacket(const MediaPacket& packet) {
  if (packet.tag != m_codecKind.load()) {
    if (packet.tag >= 0 && packet.tag <= 2) {
      m_codecKind.store(packet.tag);
      selectDecoder(packet.tag);
    }
  } else if (!m_decoderSelected) {
    selectDecoder(packet.tag);
  }
  if (m_currentDecoder < 0 || !m_decoders[m_currentDecoder].context) return 0;
  AVCodecContext* ctx = m_decoders[m_currentDecoder].context.get();
  AVFrame* frame = m_decodeFrame.get();
  bool got = false;
  const int result = decodeInto(ctx, m_decodePacket.get(), packet, frame, &got);
  if (result < 0) {
    if (m_hardwareActive.load() && ++m_failures > kFailuresBeforeFallback) fallBackToSoftwareDecoding();
    return 0;
  }
  recordRemotePacket(packet);
  if (!got) return result;
  m_failures = 0;
  if (m_decodedWidth.load() != frame->width || m_decodedHeight.load() != frame->height ||
      m_decodedCodec.load() != m_currentDecoder) {
    m_decodedHeight.store(frame->height);
    m_decodedCodec.store(m_currentDecoder);
    m_decodedWidth.store(frame->width);
  }
  const std::string sender(packet.sender, ::strnlen(packet.sender, sizeof packet.sender));
  const bool hardwareKind = m_currentDecoder == codec_kind::kH264 || m_currentDecoder == codec_kind::kHevc;
  if (m_hardwareActive.load() && hardwareKind) {
    g_hardwareHasDrawn.store(true);
    if (!m_renderer.GetWindow()) {
      av_frame_unref(frame);
      return result;
    }
    if (frame->format == AV_PIX_FMT_VAAPI) {
      drawHardwarePicture(frame, sender);
      av_frame_unref(frame);
      return result;
    }
    media_log::Debug("? 当前帧非 D3D11 格式，format=%d\n", frame->format);
  }
  // Software drawing.
  render::VideoSurface* window = m_renderer.GetWindow();
  int tw = frame->width, th = frame->height;
  if (g_hardwareHasDrawn.load()) {
    if (!window) {
      av_frame_unref(frame);
      return result;
    }
    const render::Size ws = window->GetSize();
    tw = ws.width;
    th = ws.height;
  } else if (window && window->PrefersOwnSize()) {
    // One pass converts and scales to the window: the full-size picture
    // would only be copied twice and scaled on the window thread.
    const render::Size ws = window->GetSize();
    if (ws.width > 0 && ws.height > 0) {
      tw = ws.width;
      th = ws.height;
    }
  }
  if (toDisplay(frame, tw, th, m_videoSws, m_videoSwsMade) && window) {
    if (m_renderer.Width() == tw && m_renderer.Height() == th) {
      m_renderer.SetText(sender);
    } else {
      m_renderer.ReleaseDirectDraw();
      m_renderer.InitDirectDraw(window, tw, th, 4, false);
    }
    if (!m_stop.load()) {
      sys::MutexLock g(m_displayLock);
      m_renderer.DrawFrame(m_display.data(), m_captionFlag.load() != 0, 0, false);
    }
  }
  av_frame_unref(frame);
  return result;
}

int CMediaEngine::decodeScreenPacket(const MediaPacket& packet) {
  if (!packet.data) return 0;
  // The screen is always H.264.
  if (!m_screenDecoder) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (codec) m_screenDecoder = makeDecoderContext(codec, false);
    m_screenFrame = ff::MakeFrame();
    m_screenPacket = ff::MakePacket();
  }
  if (!m_screenDecoder || !m_screenFrame || !m_screenPacket) return 0;
  AVFrame* frame = m_screenFrame.get();
  bool got = false;
  const int result = decodeInto(m_screenDecoder.get(), m_screenPacket.get(), packet, frame, &got);
  if (result < 0) return 0;  // screen decoding never counts hardware failures
  if (!got) return result;
  const int w = frame->width, h = frame->height;
  const bool ok = toDisplay(frame, w, h, m_screenSws, m_screenSwsMade);
  av_frame_unref(frame);
  if (!ok) return 0;
  render::VideoSurface* window = m_renderer.GetWindow();
  const bool bottomUp = packet.tag != 1;
  if (m_renderer.Width() == w && m_renderer.Height() == h) {
    sys::MutexLock g(m_displayLock);
    m_renderer.DrawFrame(m_display.data(), m_captionFlag.load() != 0, 0, bottomUp);
    return result;
  }
  m_renderer.ReleaseDirectDraw();
  m_renderer.InitDirectDraw(window, w, h, 4, false);
  {
    sys::MutexLock g(m_displayLock);
    m_renderer.DrawFrame(m_display.data(), m_captionFlag.load() != 0, 0, bottomUp);
  }
  if (m_host && !m_host->IsWindowFullScreen()) m_host->SendScreenSize(w, h, m_stopSource.get_token());
  return result;
}
