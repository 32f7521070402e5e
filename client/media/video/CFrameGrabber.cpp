#include "client/media/video/CFrameGrabber.h"

#include <algorithm>
#include <cstring>

#include "client/media/video/BannerSettings.h"
#include "client/media/video/MediaHost.h"
#include "client/media/video/SubtitlePainter.h"
#include "render/TextPainter.h"

namespace {

void mirrorRows(uint8_t* p, int width, int height, int bpp) {
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p + size_t(y) * width * bpp;
    for (int j = 0; j < width / 2; ++j)
      std::swap_ranges(row + j * bpp, row + (j + 1) * bpp, row + (width - 1 - j) * bpp);
  }
}

void flipRows(uint8_t* p, int width, int height, int bpp) {
  if (height <= 1) return;
  const size_t rowBytes = size_t(width) * bpp;
  for (int i = 0; i < height / 2; ++i)
    std::swap_ranges(p + i * rowBytes, p + (i + 1) * rowBytes, p + (height - 1 - i) * rowBytes);
}

}  // namespace

CFrameGrabber::~CFrameGrabber() { CloseMjpegDecoder(); }

void CFrameGrabber::Configure(bool mjpeg) {
  sys::MutexLock g(m_frameLock);
  m_mjpeg = mjpeg;
  m_configured = true;
}

void CFrameGrabber::ReadFormat(int width, int height, int bytesPerPixel) {
  sys::MutexLock g(m_frameLock);
  m_width = width;
  m_height = height;
  m_bytesPerPixel = bytesPerPixel;
}

void CFrameGrabber::Reset() {
  sys::MutexLock g(m_frameLock);
  m_picture.reset();
  m_configured = false;
  m_width = m_height = m_bytesPerPixel = 0;
}

void CFrameGrabber::SetIntakeHook(IntakeHook hook) {
  sys::MutexLock g(m_frameLock);
  m_hook = std::move(hook);
}

void CFrameGrabber::OnSample(const capture::Frame& frame) {
  sys::MutexLock g(m_frameLock);
  if (!m_configured) return;
  if (!m_mjpeg && (frame.width != m_width || frame.height != m_height)) {
    m_width = frame.width;
    m_height = frame.height;
    m_bytesPerPixel = 3;
  }
  onFrame(frame.data, frame.size, frame.bottomUp, frame.captureUs);
}

void CFrameGrabber::onFrame(const uint8_t* data, size_t length, bool bottomUp, int64_t captureUs) {
  std::shared_ptr<CameraPicture> next;
  if (m_mjpeg) {
    next = m_pool->Take(size_t(m_width) * m_height * 3);
    int r = DecodeMjpeg(data, length, next->bgr.data(), next->bgr.size());
    if (r == 1) {
      next->bgr.resize(size_t(m_width) * m_height * 3);
      r = DecodeMjpeg(data, length, next->bgr.data(), next->bgr.size());
    }
    if (r != 0) {
      m_picture.reset();
      return;
    }
    m_bytesPerPixel = 3;
    next->bgr.resize(size_t(m_width) * m_height * 3);
  } else {
    if (length != size_t(m_width) * m_height * 3) return;  // not a whole picture of the format
    next = m_pool->Take(length);
    std::memcpy(next->bgr.data(), data, length);
  }
  if (m_mirror) mirrorRows(next->bgr.data(), m_width, m_height, 3);
  if (!m_mjpeg && bottomUp) flipRows(next->bgr.data(), m_width, m_height, 3);
  if (m_hook) m_hook(next->bgr.data(), m_width, m_height, captureUs);
  next->width = m_width;
  next->height = m_height;
  next->number = ++m_pictures;
  next->captureUs = captureUs;
  m_picture = std::move(next);
  m_newPicture.NotifyAll();
}

const uint8_t* CFrameGrabber::GetFrame(int* size) {
  const CameraPictureRef latest = Latest();
  if (!latest) return nullptr;
  m_copy.assign(latest->bgr.begin(), latest->bgr.end());
  if (size) *size = int(m_copy.size());
  return m_copy.data();
}

CameraPictureRef CFrameGrabber::Latest() {
  sys::MutexLock g(m_frameLock);
  if (!m_configured || !m_picture || m_picture->bgr.empty()) return nullptr;
  return m_picture;
}

CameraPictureRef CFrameGrabber::WaitNewer(uint64_t after, std::chrono::milliseconds wait,
                                          std::stop_token stop) {
  sys::MutexLock g(m_frameLock);
  const auto fresh = [&]() REQUIRES(m_frameLock) {
    return m_configured && m_picture && !m_picture->bgr.empty() && m_picture->number > after;
  };
  if (!m_newPicture.WaitFor(m_frameLock, std::move(stop), wait, fresh)) return nullptr;
  return m_picture;
}

std::shared_ptr<CameraPicture> CFrameGrabber::CopyForPainting(const CameraPicture& picture) {
  std::shared_ptr<CameraPicture> copy = m_pool->Take(picture.bgr.size());
  std::memcpy(copy->bgr.data(), picture.bgr.data(), picture.bgr.size());
  copy->width = picture.width;
  copy->height = picture.height;
  copy->number = picture.number;
  copy->captureUs = picture.captureUs;
  return copy;
}

bool CFrameGrabber::openMjpegDecoder() {
  if (m_mjpegDecoder) return true;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
  ff::CodecContext ctx(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (!ctx || avcodec_open2(ctx.get(), codec, nullptr) < 0) return false;
  m_mjpegDecoder = std::move(ctx);
  m_mjpegFrame = ff::MakeFrame();
  m_mjpegPacket = ff::MakePacket();
  return m_mjpegFrame && m_mjpegPacket;
}

void CFrameGrabber::CloseMjpegDecoder() {
  m_mjpegSws.reset();
  m_mjpegPacket.reset();
  m_mjpegFrame.reset();
  m_mjpegDecoder.reset();
}

int CFrameGrabber::DecodeMjpeg(const uint8_t* sample, size_t length, uint8_t* output, size_t capacity) {
  if (!sample || length == 0 || length > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) return -1;
  if (!openMjpegDecoder()) {
    CloseMjpegDecoder();
    return -1;
  }
  // The decoder reads past the end: a padded copy of the sample.
  if (av_new_packet(m_mjpegPacket.get(), int(length)) < 0) return -1;
  std::memcpy(m_mjpegPacket->data, sample, length);
  const int sent = avcodec_send_packet(m_mjpegDecoder.get(), m_mjpegPacket.get());
  av_packet_unref(m_mjpegPacket.get());
  if (sent < 0 || avcodec_receive_frame(m_mjpegDecoder.get(), m_mjpegFrame.get()) < 0) return -1;
  AVFrame* f = m_mjpegFrame.get();
  const int w = f->width, h = f->height;
  if (w <= 0 || h <= 0) {
    av_frame_unref(f);
    return -1;
  }
  if (w != m_width || h != m_height) {
    m_width = w;
    m_height = h;
    m_mjpegSws.reset();
  }
  if (!output || capacity < size_t(w) * h * 3) {
    av_frame_unref(f);
    return 1;
  }
  if (!m_mjpegSws || m_swsWidth != w || m_swsHeight != h || m_swsFormat != f->format) {
    m_mjpegSws.reset(sws_getContext(w, h, AVPixelFormat(f->format), w, h, AV_PIX_FMT_BGR24, SWS_BILINEAR,
                                    nullptr, nullptr, nullptr));
    m_swsWidth = w;
    m_swsHeight = h;
    m_swsFormat = f->format;
  }
  if (!m_mjpegSws) {
    av_frame_unref(f);
    return -1;
  }
  uint8_t* dst[1] = {output};
  int dstStride[1] = {w * 3};
  sws_scale(m_mjpegSws.get(), f->data, f->linesize, 0, h, dst, dstStride);
  av_frame_unref(f);
  return 0;
}

uint8_t* CFrameGrabber::DrawOverlay(uint8_t* picture) {
  int w, h;
  {
    sys::MutexLock g(m_frameLock);
    if (!m_configured || !picture || m_bytesPerPixel != 3) return nullptr;
    // A picture of another size than the grabber's (the camera was just
    // re-opened) is left alone.
    if (!m_picture || size_t(m_width) * m_height * 3 != m_picture->bgr.size()) return nullptr;
    w = m_width;
    h = m_height;
  }
  return paintOverlay(picture, w, h) == 0 ? picture : nullptr;
}

bool CFrameGrabber::PaintPicture(CameraPicture& picture) {
  {
    sys::MutexLock g(m_frameLock);
    if (!m_configured || m_bytesPerPixel != 3 || picture.width != m_width || picture.height != m_height ||
        picture.bgr.size() != size_t(m_width) * m_height * 3)
      return false;
  }
  return paintOverlay(picture.bgr.data(), picture.width, picture.height) == 0;
}

int CFrameGrabber::PaintOverlay(uint8_t* picture) {
  int w, h;
  {
    sys::MutexLock g(m_frameLock);
    w = m_width;
    h = m_height;
  }
  return paintOverlay(picture, w, h);
}

int CFrameGrabber::paintOverlay(uint8_t* picture, int w, int h) {
  if (!m_host) return -1;
  const auto settings = m_banner ? m_banner->Current() : nullptr;
  if (settings && settings->backgroundReplacement)
    replaceBackgroundStep(settings->backgroundPath, picture, w, h);
  if (!settings || !settings->shown) return 0;
  render::TextPainter* painter = m_host->GetTextPainter();
  render::TextStyle style;
  style.pixelSize = h / 14.0;
  style.argb = settings->textColour;
  const double textWidth = painter ? painter->MeasureWidth(settings->text, style) : 0;
  const BannerLayout layout = LayoutBanner(w, h, *settings, m_scrollPosition, textWidth);
  m_scrollPosition = layout.scrollPosition;
  style.align = layout.align;
  if (layout.fillBand) {
    const int y0 = std::max(0, layout.bandY), y1 = std::min(h, layout.bandY + layout.bandHeight);
    const uint8_t b = settings->bannerColour & 0xFF, gr = settings->bannerColour >> 8 & 0xFF,
                  r = settings->bannerColour >> 16 & 0xFF;
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = picture + size_t(y) * w * 3;
      for (int x = 0; x < w; ++x) {
        row[x * 3] = b;
        row[x * 3 + 1] = gr;
        row[x * 3 + 2] = r;
      }
    }
  }
  const render::ImageView view{picture, w, h, w * 3, render::PixelFormat::Bgr24};
  if (painter && !settings->text.empty()) painter->DrawText(view, settings->text, style, layout.text);
  // The real-time subtitle needs the banner shown.
  if (SubtitlePainter* subtitle = m_subtitle.load(); subtitle && painter)
    subtitle->DrawSubtitle(view, *painter);
  return 0;
}
