// The camera side of the video send thread: the newest captured frame,
// copied so that capture goes on, and its encoding once the thread has
// decided to send it (a frame that is dropped is never encoded). Called on
// the video send thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CameraFrame {
  std::vector<uint8_t> data;  // the picture in the engine's own format
  int width = 0;              // capture width: the record carries its resolution code
  int height = 0;
};

class CameraSource {
 public:
  virtual ~CameraSource() = default;
  // Copies the newest frame (with the engine's overlays, if any) into
  // `frame`, reusing its storage; false when there is none.
  virtual bool CopyNewestFrame(CameraFrame& frame) = 0;
  // Encodes `frame` into `out` (at most `capacity` bytes); the encoded
  // length, or 0 or -1 on failure. `keyFrame` tells whether it is one.
  virtual int Encode(const CameraFrame& frame, uint8_t* out, size_t capacity, bool& keyFrame) = 0;
};
