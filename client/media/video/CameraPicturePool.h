// The camera's pictures as the grabber hands them on: each one is written
// once by the capture thread into a buffer of this pool and then shared,
// read-only, by whoever takes it (the send thread encodes it, the preview
// thread draws it), so a 720p picture is never copied on its way. A buffer
// comes back to the pool when the last holder lets it go, and the capture
// thread writes only buffers that nobody holds. A picture held after its
// pool has gone is simply freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sys/Mutex.h"

struct CameraPicture {
  std::vector<uint8_t> bgr;  // top row first, 3 bytes a pixel
  int width = 0;
  int height = 0;
  uint64_t number = 0;  // 1, 2, … in the order the grabber stored them, never reused
  int64_t captureUs = 0;
};

using CameraPictureRef = std::shared_ptr<const CameraPicture>;

class CameraPicturePool : public std::enable_shared_from_this<CameraPicturePool> {
 public:
  static constexpr size_t kKeptFree = 4;  // buffers kept for reuse; more are freed

  static std::shared_ptr<CameraPicturePool> Make();

  // A buffer that nobody else holds, of `bytes` bytes (its contents are
  // whatever it held before), handed back here when the last holder lets go.
  std::shared_ptr<CameraPicture> Take(size_t bytes);
  // Buffers made so far (tests: a steady stream reuses a few).
  uint64_t Made() const;

 private:
  CameraPicturePool() = default;
  void giveBack(CameraPicture* picture);

  mutable sys::Mutex m_lock;
  std::vector<std::unique_ptr<CameraPicture>> m_free GUARDED_BY(m_lock);
  uint64_t m_made GUARDED_BY(m_lock) = 0;
};
