// The document view's page state that three threads share under its image
// lock: the page exactly as shown and sent (already scaled by the zoom), the
// unscaled copy every zoom step resamples from, and the zoom factor. The
// window thread paints and zooms, the converter thread loads pages, the
// file-channel thread shows the pages other members send. The converter
// thread takes its view lock before this lock, never the other way round.
#pragma once

#include "client/content/PageImage.h"
#include "sys/Mutex.h"

class PageImages {
 public:
  sys::Mutex lock;
  PageImage page GUARDED_BY(lock);
  PageImage unscaled GUARDED_BY(lock);
  bool hasUnscaled GUARDED_BY(lock) = false;
  double zoom GUARDED_BY(lock) = 1.0;

  // After a page is loaded: the unscaled copy taken, the page resampled by
  // the zoom factor.
  void ApplyZoom() REQUIRES(lock);
  // A zoom step (the zoom box's entry): the page resampled from the
  // unscaled copy (taken now if there is none) and encoded in its own
  // format (BMP and pictures made in memory as JPEG); `jpeg` says which.
  std::vector<uint8_t> Zoom(double factor, bool& jpeg) REQUIRES(lock);

  // The zoom box's entries, 0 (200%) to 12 (10%); any other entry is 1.
  static double ZoomFactor(int entry);
};
