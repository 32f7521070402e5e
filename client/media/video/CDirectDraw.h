// The video renderer of one window: pictures are copied into its back
// buffer (upright whatever their row order), marked with the highlight
// frame and the caption, and handed to the window's surface. Two back-ends
// as the decoders expect: the picture back-end at the picture's size
// (software pictures), and the hardware back-end at the window's size
// (pictures of hardware decoding, already at that size). The caption is
// guarded by the renderer's lock, as the owner sets it from its thread
// while a decode thread draws.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "render/VideoSurface.h"
#include "sys/Mutex.h"

namespace render {
class TextPainter;
}

class CDirectDraw {
 public:
  // The highlight frame's colour (B, G, R).
  static constexpr uint8_t kHighlight[3] = {0xFF, 0xB8, 0x5D};

  CDirectDraw() = default;
  ~CDirectDraw() = default;
  CDirectDraw(const CDirectDraw&) = delete;
  CDirectDraw& operator=(const CDirectDraw&) = delete;

  void SetWindow(render::VideoSurface* window);
  render::VideoSurface* GetWindow() const { return m_window.load(); }
  void SetTextPainter(render::TextPainter* painter) { m_painter = painter; }

  // The picture back-end for `window` at width x height; its caption becomes
  // the window's title. False without a living window or with no size.
  bool InitDirectDraw(render::VideoSurface* window, int width, int height, int pixelSize, bool nv12);
  void ReleaseDirectDraw();
  // One BGRX picture of the back-end's size: 1 when shown, else 0.
  int DrawFrame(const uint8_t* bgrx, bool caption, int unused, bool bottomUp);

  // The hardware back-end at width x height. False without a living window
  // or with a size below 1; true at once when it exists at that size.
  bool InitDirectDrawD3D(render::VideoSurface* window, int width, int height);
  void ReleaseD3D();
  // One BGRX picture of the hardware back-end's size, the caption drawn
  // right-aligned 10 pixels short of the right edge.
  bool DrawD3D(const uint8_t* bgrx, bool caption, const std::string& text);

  void SetText(const std::string& text);
  std::string GetText() const;
  void SetHighlight(bool on) { m_highlight.store(on); }

  int Width() const;
  int Height() const;
  int D3DWidth() const;
  int D3DHeight() const;

 private:
  void paintCaption(uint8_t* pixels, int width, int height, double maxWidth, const std::string& text);

  std::atomic<render::VideoSurface*> m_window{nullptr};
  render::TextPainter* m_painter = nullptr;
  std::atomic<bool> m_highlight{false};

  mutable sys::Mutex m_lock;  // everything below
  std::string m_caption GUARDED_BY(m_lock);
  std::vector<uint8_t> m_buffer GUARDED_BY(m_lock);
  int m_width GUARDED_BY(m_lock) = 0, m_height GUARDED_BY(m_lock) = 0, m_pixelSize GUARDED_BY(m_lock) = 0;
  bool m_nv12 GUARDED_BY(m_lock) = false;
  int m_d3dWidth GUARDED_BY(m_lock) = 0, m_d3dHeight GUARDED_BY(m_lock) = 0;
  std::vector<uint8_t> m_d3dBuffer GUARDED_BY(m_lock);
};
