// The banner that the camera picture carries, as one immutable snapshot:
// the window thread publishes a new one when a setting changes, the video
// send thread reads the current one per frame, so no frame ever sees half
// of a change. And the banner's geometry as a pure function of the picture
// size, the settings, the scroll position and the text's width.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "render/TextPainter.h"
#include "sys/Mutex.h"

struct BannerSettings {
  bool shown = false;
  std::string text;           // UTF-8
  uint32_t textColour = 0;    // ARGB
  uint32_t bannerColour = 0;  // ARGB
  bool transparent = false;
  bool atBottom = true;
  int alignment = 0;  // 0 centred, 1 left, 2 right
  bool scrolling = false;
  int speed = 1;  // 1 to 3
  // The virtual background: on, and the picture chosen last (UTF-8; empty:
  // none to load).
  bool backgroundReplacement = false;
  std::string backgroundPath;
  bool localRecognizer = false;
};

// Converts a COLORREF (0x00BBGGRR) to ARGB with alpha 255.
uint32_t ColourRefToArgb(uint32_t colourRef);
// And back: the alpha dropped, red and blue swapped.
uint32_t ArgbToColourRef(uint32_t argb);

class BannerSnapshot {
 public:
  void Publish(BannerSettings settings);
  std::shared_ptr<const BannerSettings> Current() const;

 private:
  mutable sys::Mutex m_lock;
  std::shared_ptr<const BannerSettings> m_current GUARDED_BY(m_lock) =
      std::make_shared<const BannerSettings>();
};

struct BannerLayout {
  double fontPixels = 0;  // height / 14
  render::Align align = render::Align::Center;
  render::RectF text;     // the layout rectangle of the text
  bool fillBand = false;  // an opaque band is filled first
  int bandY = 0;
  int bandHeight = 0;
  int scrollPosition = 0;  // the new scroll position
};

// One frame's banner for a width x height picture. `scrollPosition` is the
// grabber's position before this frame; `textWidth` the text's measured width.
BannerLayout LayoutBanner(int width, int height, const BannerSettings& settings, int scrollPosition,
                          double textWidth);
