// What the region capture tool asks of the document-sharing view: its
// whiteboard frame brought up as the tool opens, and the cut-out region as
// the view's page image. The document-sharing part fills it; until it does
// the tool only sends the picture into the meeting.
//
// Threads: the window thread calls both, inside the tool's life.
#pragma once

#include "desktop/Picture.h"

class RegionCaptureTarget {
 public:
  virtual ~RegionCaptureTarget() = default;
  // The whiteboard frame shown normally, then maximised.
  virtual void ShowWhiteboard() = 0;
  // The region becomes the page image (replaced under the view's page-image
  // lock, which is released before the canvas is repainted).
  virtual void SetPageImage(const desktop::Picture& region) = 0;
};
