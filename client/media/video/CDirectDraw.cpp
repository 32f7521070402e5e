#include "client/media/video/CDirectDraw.h"

#include <cstring>

#include "render/TextPainter.h"

void CDirectDraw::SetWindow(render::VideoSurface* window) { m_window.store(window); }

bool CDirectDraw::InitDirectDraw(render::VideoSurface* window, int width, int height, int pixelSize,
                                 bool nv12) {
  if (!window || !window->IsAlive() || width <= 0 || height <= 0) return false;
  sys::MutexLock g(m_lock);
  m_buffer.assign(size_t(width) * height * 4, 0);
  m_width = width;
  m_height = height;
  m_pixelSize = pixelSize;
  m_nv12 = nv12;
  m_window.store(window);
  m_caption = window->GetTitle();
  window->Recreate(width, height);
  return true;
}

void CDirectDraw::ReleaseDirectDraw() {
  sys::MutexLock g(m_lock);
  m_buffer.clear();
  m_buffer.shrink_to_fit();
  m_width = m_height = 0;
}

void CDirectDraw::paintCaption(uint8_t* pixels, int width, int height, double maxWidth,
                               const std::string& text) {
  if (!m_painter || text.empty()) return;
  render::TextStyle style;
  style.pixelSize = height / 14.0;
  style.argb = 0xFFFF0000;
  style.align = render::Align::Far;
  m_painter->DrawText({pixels, width, height, width * 4, render::PixelFormat::Bgrx32}, text, style,
                      {0, double(height / 10), maxWidth, double(height)});
}

int CDirectDraw::DrawFrame(const uint8_t* bgrx, bool caption, int, bool bottomUp) {
  render::VideoSurface* window = m_window.load();
  if (!window || !window->IsAlive() || !bgrx) return 0;
  sys::MutexLock g(m_lock);
  if (m_buffer.empty() || m_nv12) return 0;
  const size_t row = size_t(m_width) * 4;
  for (int y = 0; y < m_height; ++y) {
    const int src = bottomUp ? m_height - 1 - y : y;
    std::memcpy(m_buffer.data() + y * row, bgrx + size_t(src) * row, row);
  }
  if (m_highlight.load()) {
    // A 3-pixel frame whose outer edge is 3 pixels inside the picture.
    for (int y = 3; y < m_height - 3; ++y)
      for (int x = 3; x < m_width - 3; ++x) {
        const bool edge = y < 6 || y >= m_height - 6 || x < 6 || x >= m_width - 6;
        if (!edge) continue;
        uint8_t* p = m_buffer.data() + y * row + size_t(x) * 4;
        p[0] = kHighlight[0];
        p[1] = kHighlight[1];
        p[2] = kHighlight[2];
      }
  }
  if (caption) paintCaption(m_buffer.data(), m_width, m_height, m_width, m_caption);
  return window->Present(m_buffer.data(), m_width, m_height) ? 1 : 0;
}

bool CDirectDraw::InitDirectDrawD3D(render::VideoSurface* window, int width, int height) {
  if (!window || !window->IsAlive() || width < 1 || height < 1) return false;
  sys::MutexLock g(m_lock);
  if (m_window.load() == window && m_d3dWidth == width && m_d3dHeight == height) return true;
  m_d3dWidth = width;
  m_d3dHeight = height;
  m_window.store(window);
  window->Recreate(width, height);
  return true;
}

void CDirectDraw::ReleaseD3D() {
  sys::MutexLock g(m_lock);
  m_d3dWidth = m_d3dHeight = 0;
  m_d3dBuffer.clear();
}

bool CDirectDraw::DrawD3D(const uint8_t* bgrx, bool caption, const std::string& text) {
  render::VideoSurface* window = m_window.load();
  if (!window || !window->IsAlive() || !bgrx) return false;
  sys::MutexLock g(m_lock);
  if (m_d3dWidth <= 0) return false;
  const int w = m_d3dWidth, h = m_d3dHeight;
  m_d3dBuffer.assign(bgrx, bgrx + size_t(w) * h * 4);
  if (caption) paintCaption(m_d3dBuffer.data(), w, h, w - 10, text);
  window->Present(m_d3dBuffer.data(), w, h);
  return true;
}

void CDirectDraw::SetText(const std::string& text) {
  sys::MutexLock g(m_lock);
  m_caption = text;
}
std::string CDirectDraw::GetText() const {
  sys::MutexLock g(m_lock);
  return m_caption;
}
int CDirectDraw::Width() const {
  sys::MutexLock g(m_lock);
  return m_width;
}
int CDirectDraw::Height() const {
  sys::MutexLock g(m_lock);
  return m_height;
}
int CDirectDraw::D3DWidth() const {
  sys::MutexLock g(m_lock);
  return m_d3dWidth;
}
int CDirectDraw::D3DHeight() const {
  sys::MutexLock g(m_lock);
  return m_d3dHeight;
}
