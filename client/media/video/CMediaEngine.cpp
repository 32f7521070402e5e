// CMediaEngine: construction, destruction and the pictures it draws for the
// local preview. Encoding: CMediaEngine_Encode.cpp; reception and decoding:
// CMediaEngine_Decode.cpp.
#include "client/media/video/CMediaEngine.h"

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

void CMediaEngine::DrawRgbFrame(const uint8_t* bgr, int width, int height) {
  render::VideoSurface* window = m_renderer.GetWindow();
  if (!window || !bgr || width <= 0 || height <= 0) return;
  const render::Size ws = window->GetSize();
  if (ws.width <= 0 || ws.height <= 0) return;
  m_previewBuffer.resize(size_t(ws.width) * ws.height * 4 + MediaPacket::kPadding);
  ff::Sws sws(sws_getContext(width, height, AV_PIX_FMT_BGR24, ws.width, ws.height, AV_PIX_FMT_BGRA,
                             SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!sws) return;
  const uint8_t* src[1] = {bgr};
  int srcStride[1] = {width * 3};
  uint8_t* dst[1] = {m_previewBuffer.data()};
  int dstStride[1] = {ws.width * 4};
  sws_scale(sws.get(), src, srcStride, 0, height, dst, dstStride);
  if (m_renderer.Width() != ws.width || m_renderer.Height() != ws.height) {
    m_renderer.ReleaseDirectDraw();
    m_renderer.InitDirectDraw(window, ws.width, ws.height, 4, false);
  }
  m_renderer.DrawFrame(m_previewBuffer.data(), m_captionFlag.load() != 0, 0, false);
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
