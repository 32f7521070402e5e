// Where a renderer shows its pictures: one video window. The renderer
// (which lives in core code) hands it finished 32-bit pictures from any
// thread; the surface shows the latest one scaled over its area. A surface
// never paints on the caller's thread: a window surface keeps the picture
// in a mailbox and paints it on the window thread.
#pragma once

#include <cstdint>
#include <string>

namespace render {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

class VideoSurface {
 public:
  virtual ~VideoSurface() = default;
  // The window still exists.
  virtual bool IsAlive() const = 0;
  // Its drawable size in pixels.
  virtual Size GetSize() const = 0;
  // Its title, which the renderer takes as its first caption.
  virtual std::string GetTitle() const = 0;
  // Whether pictures are best given at the surface's own size: a window
  // that would otherwise scale every picture itself, where the renderer can
  // scale in the colour conversion it does anyway.
  virtual bool PrefersOwnSize() const { return false; }
  // The renderer made its back buffer anew at width x height.
  virtual void Recreate(int width, int height) = 0;
  // One picture, 4 bytes a pixel in the order B, G, R, X, top row first,
  // rows of width * 4 bytes. False when the window is gone.
  virtual bool Present(const uint8_t* bgrx, int width, int height) = 0;
};

}  // namespace render
