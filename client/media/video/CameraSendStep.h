// One frame of the video send thread, the boundary between the camera
// engine and the channel that sends: the camera picture, the banner painted
// on a copy when it is shown, encoded, and shown in the local preview
// windows. The caller sends what comes out (behind the 40-byte media header,
// see common/records/VideoRecord.h) and paces the loop. The program's send
// thread shares the grabber's picture (Prepare: no copy unless something is
// painted, the previews drawn on their own threads); TakePicture copies, for
// callers that keep the picture.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "client/media/video/CameraPicturePool.h"

class CMediaEngine;
class BannerSnapshot;

struct EncodedFrame {
  int size = 0;  // 0: nothing to send for this frame
  bool keyFrame = false;
  int width = 0;
  int height = 0;
};

class CameraSendStep {
 public:
  CameraSendStep(CMediaEngine& camera, const BannerSnapshot* banner);

  // The newest picture of the encoder's size copied into `picture` (false
  // when there is none), the banner painted on the copy and the copy shown
  // in the previews; then, once the sender decided the picture goes out,
  // its encoding into `out` (capacity bytes).
  bool TakePicture(std::vector<uint8_t>& picture, std::span<CMediaEngine* const> previews = {});
  EncodedFrame Encode(const std::vector<uint8_t>& picture, uint8_t* out, int capacity, bool brighten) {
    return Encode(std::span<const uint8_t>(picture), out, capacity, brighten);
  }
  EncodedFrame Encode(std::span<const uint8_t> picture, uint8_t* out, int capacity, bool brighten);
  // A picture from the grabber made ready to send: null when it is not of
  // the encoder's size; else the picture itself, or a painted copy while the
  // banner or the background is on; handed to the previews to show.
  CameraPictureRef Prepare(CameraPictureRef picture, std::span<CMediaEngine* const> previews = {});

 private:
  CMediaEngine& m_camera;
  const BannerSnapshot* m_banner;
};
