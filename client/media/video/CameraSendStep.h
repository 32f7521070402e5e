// One frame of the video send thread, the boundary between the camera
// engine and the channel that sends: the latest camera picture, copied,
// the banner painted on the copy when it is shown, encoded, and shown in
// the local preview windows. The caller sends what comes out (behind the
// 40-byte media header, see common/records/VideoRecord.h) and paces the loop.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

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
  EncodedFrame Encode(const std::vector<uint8_t>& picture, uint8_t* out, int capacity, bool brighten);

 private:
  CMediaEngine& m_camera;
  const BannerSnapshot* m_banner;
};
