// Grabs of the X screen: any rectangle of the root window (the whole
// screen, one monitor, the place of a window) through MIT-SHM, with
// GetImage as the fallback. A failed SHM read is made good by GetImage for
// the picture in hand; after five failures in a row SHM is left alone and
// GetImage serves until the source is aimed at another place (Reset). When
// the server gives nothing, the image kept from the last good grab of the
// same place is handed back. Parts of the rectangle outside the screen are
// black.
//
// Threads: one owner thread per source (the capture thread).
#pragma once

#include <cstdint>
#include <memory>

#include "desktop/Picture.h"
#include "desktop/XConnection.h"

namespace desktop {

class ScreenSource {
 public:
  enum class Grabbed {
    Fresh,   // read from the server now
    Kept,    // the server's read failed; the last image is handed back
    Failed,  // nothing to hand back
  };
  static constexpr int kFailuresBeforeFallback = 5;

  explicit ScreenSource(std::shared_ptr<XConnection> x);
  ~ScreenSource();
  ScreenSource(const ScreenSource&) = delete;
  ScreenSource& operator=(const ScreenSource&) = delete;

  // `area` of the root window into `out` (resized to the area's size).
  Grabbed Grab(const Rect& area, Picture& out);
  // Forget the kept image and the failure count; SHM is tried again.
  void Reset();

  bool UsingShm() const { return m_useShm; }
  int Failures() const { return m_failures; }
  // Test seam: SHM reads fail as if the server refused them.
  void FailShmForTesting(bool fail) { m_failShm = fail; }

 private:
  struct Segment;
  bool grabShm(const Rect& area, Picture& out);
  bool grabImage(const Rect& area, Picture& out);

  std::shared_ptr<XConnection> m_x;
  std::unique_ptr<Segment> m_segment;
  Picture m_kept;
  Rect m_keptArea;
  bool m_useShm = true;
  bool m_failShm = false;
  int m_failures = 0;
};

}  // namespace desktop
