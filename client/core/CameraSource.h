// The camera side of the video send thread: each new camera picture as it
// arrives, shared rather than copied (the camera writes its next pictures
// elsewhere), and its encoding once the thread has decided to send it (a
// frame that is dropped is never encoded). Called on the video send thread
// only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>

struct CameraFrame {
  std::shared_ptr<const void> owner;  // keeps `data` alive while the frame is held
  std::span<const uint8_t> data;      // the picture in the engine's own format
  int width = 0;                      // capture width: the record carries its resolution code
  int height = 0;
};

class CameraSource {
 public:
  virtual ~CameraSource() = default;
  // Waits up to `wait` (or until `stop`) for a picture newer than the one
  // numbered `seen` and hands the newest over in `frame`, with the engine's
  // overlays, if any; `seen` becomes its number. False when no new picture
  // came, or the one that came cannot be sent (then `seen` has moved on).
  virtual bool NextFrame(CameraFrame& frame, uint64_t& seen, std::chrono::milliseconds wait,
                         std::stop_token stop) = 0;
  // Encodes `frame` into `out` (at most `capacity` bytes); the encoded
  // length, or 0 or -1 on failure. `keyFrame` tells whether it is one.
  virtual int Encode(const CameraFrame& frame, uint8_t* out, size_t capacity, bool& keyFrame) = 0;
};
