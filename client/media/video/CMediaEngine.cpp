// CMediaEngine: construction, destruction and the pictures it draws for the
// local preview. Encoding: CMediaEngine_Encode.cpp; reception and decoding:
// CMediaEngine_Decode.cpp.
#include "client/media/video/CMediaEngine.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

#include "client/media/video/MediaHost.h"
#include "client/media/video/MediaLog.h"

CMediaEngine::CMediaEngine(MediaHost* host) : m_host(host), m_graph(host) { construct(true); }

CMediaEngine::CMediaEngine(MediaHost* host, const std::string&) : m_host(host), m_graph(host) {
  construct(false);
}

void CMediaEngine::construct(bool hardwareForm) {
  media_log::QuietCodecs();
  m_renderer.SetTextPainter(m_host ? m_host->GetTextPainter() : nullptr);
  m_decodeFrame = ff::MakeFrame();
  m_decodePacket = ff::MakePacket();
  if (hardwareForm)
    initHardwareDecoding();
  else
    openDecoders(false);
  m_video.thread.Start([this](sys::WorkerThread&) { decodeThread(m_video, false); });
}

CMediaEngine::~CMediaEngine() {
  stopPreview();
  m_stop.store(true);
  m_stopSource.request_stop();  // a screen size sent to the window is not waited for
  m_renderer.SetWindow(nullptr);
  stopQueue(m_video);
  {
    sys::MutexLock g(m_screenStart);
    stopQueue(m_screen);
  }
  m_graph.Close();
  // A recording still open is finished, so its file gets its final name.
  StopOwnRecording();
  StopRemoteRecording();
  m_pool.Clear();
}

void CMediaEngine::stopQueue(Queue& q) {
  if (!q.thread.Running()) return;
  {
    sys::MutexLock g(q.lock);
    q.stop.store(true);
  }
  q.cond.NotifyAll();
  q.thread.Stop();
  sys::MutexLock g(q.lock);
  while (!q.packets.empty()) {
    m_pool.GiveBack(std::move(q.packets.front()));
    q.packets.pop_front();
  }
}

const uint8_t* CMediaEngine::GetCameraFrame(int* size) { return m_graph.Grabber().GetFrame(size); }

CameraPictureRef CMediaEngine::WaitCameraPicture(uint64_t after, std::chrono::milliseconds wait,
                                                 std::stop_token stop) {
  return m_graph.Grabber().WaitNewer(after, wait, std::move(stop));
}

void CMediaEngine::DrawRgbFrame(const uint8_t* bgr, int width, int height) {
  render::VideoSurface* window = m_renderer.GetWindow();
  if (!window || !bgr || width <= 0 || height <= 0) return;
  const render::Size ws = window->GetSize();
  if (ws.width <= 0 || ws.height <= 0) return;
  m_previewBuffer.resize(size_t(ws.width) * ws.height * 4 + MediaPacket::kPadding);
  // A scaler costs far more to make than to run: it is made again only
  // when a size changes, with the remote pictures' filter.
  const int made[4] = {width, height, ws.width, ws.height};
  if (!m_previewSws || !std::equal(made, made + 4, m_previewSwsMade)) {
    m_previewSws.reset(sws_getContext(width, height, AV_PIX_FMT_BGR24, ws.width, ws.height, AV_PIX_FMT_BGRA,
                                      displayScaleFlags(width, height, ws.width, ws.height), nullptr, nullptr,
                                      nullptr));
    if (!m_previewSws) return;
    std::copy(made, made + 4, m_previewSwsMade);
    ++m_previewScalersMade;
  }
  const uint8_t* src[1] = {bgr};
  int srcStride[1] = {width * 3};
  uint8_t* dst[1] = {m_previewBuffer.data()};
  int dstStride[1] = {ws.width * 4};
  sws_scale(m_previewSws.get(), src, srcStride, 0, height, dst, dstStride);
  if (m_renderer.Width() != ws.width || m_renderer.Height() != ws.height) {
    m_renderer.ReleaseDirectDraw();
    m_renderer.InitDirectDraw(window, ws.width, ws.height, 4, false);
  }
  m_renderer.DrawFrame(m_previewBuffer.data(), m_captionFlag.load() != 0, 0, false);
  ++m_previewsDrawn;
}

void CMediaEngine::ShowPreview(CameraPictureRef picture) {
  if (!picture || picture->bgr.size() != size_t(picture->width) * picture->height * 3) return;
  {
    sys::MutexLock g(m_previewLock);
    if (m_previewClosed) return;
    m_previewNext = std::move(picture);
    if (!m_previewThread.Running())
      m_previewThread.Start([this](sys::WorkerThread& self) { previewThread(self); });
  }
  m_previewCond.NotifyOne();
}

void CMediaEngine::previewThread(sys::WorkerThread& self) {
  pthread_setname_np(pthread_self(), "video-preview");
  for (;;) {
    CameraPictureRef picture;
    {
      sys::MutexLock g(m_previewLock);
      const auto ready = [&]() REQUIRES(m_previewLock) { return m_previewNext != nullptr; };
      if (!m_previewCond.Wait(m_previewLock, self.Token(), ready)) return;
      picture = std::move(m_previewNext);
    }
    DrawRgbFrame(picture->bgr.data(), picture->width, picture->height);
  }
}

void CMediaEngine::stopPreview() {
  {
    sys::MutexLock g(m_previewLock);
    m_previewClosed = true;
    m_previewNext.reset();
  }
  // No start after the flag: the thread, if any, is joined here alone.
  m_previewThread.Stop();
}

void CMediaEngine::FlipImage(uint8_t* bgr) {
  if (!bgr || m_encoderHeight <= 1) return;
  const size_t row = size_t(m_encoderWidth) * 3;
  std::vector<uint8_t> tmp(row);
  for (int i = 0; i < m_encoderHeight / 2; ++i) {
    uint8_t* a = bgr + i * row;
    uint8_t* b = bgr + (m_encoderHeight - 1 - i) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

std::vector<uint8_t> CMediaEngine::CopyDisplayBuffer(int* width, int* height) const {
  sys::MutexLock g(m_displayLock);
  if (width) *width = m_displayWidth;
  if (height) *height = m_displayHeight;
  return {m_display.begin(), m_display.begin() + ptrdiff_t(size_t(m_displayWidth) * m_displayHeight * 4)};
}

void CMediaEngine::HoldDecodingForTesting(bool hold) {
  m_hold.store(hold);
  m_video.cond.NotifyAll();
  m_screen.cond.NotifyAll();
}
