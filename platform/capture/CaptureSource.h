// One opened camera: libavdevice reads it on a thread of its own and hands
// every picture to a callback, either as the device's MJPEG sample or as a
// BGR24 picture, top row first (raw formats are converted on that thread).
// The lavfi camera is paced to its frame rate, as a real camera is.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "capture/CaptureDevices.h"
#include "sys/Event.h"

namespace capture {

struct Frame {
  const uint8_t* data = nullptr;
  size_t size = 0;
  PixelKind kind = PixelKind::Bgr24;  // Bgr24 or Mjpeg
  int width = 0;
  int height = 0;
  bool bottomUp = false;  // rows last to first (no Linux source does this)
  int64_t captureUs = 0;  // monotonic clock, microseconds
};

enum class OpenResult {
  Ok,
  Busy,            // the device is in use by another program
  NoDevice,        // no such device
  FormatRejected,  // the size, rate or format is not offered
  Failed,
};

class CaptureSource {
 public:
  using FrameCallback = std::function<void(const Frame&)>;

  CaptureSource() = default;
  ~CaptureSource() { Close(); }
  CaptureSource(const CaptureSource&) = delete;
  CaptureSource& operator=(const CaptureSource&) = delete;

  // Opens `device` at width x height and fps, in MJPEG when asked, and starts
  // the thread that calls `onFrame` for each picture. The device's own
  // choice of size is reported by Width() and Height().
  OpenResult Open(const DeviceInfo& device, int width, int height, int fps, bool mjpeg,
                  FrameCallback onFrame);
  // Stops the thread and closes the device; nothing is delivered after it.
  void Close();
  bool IsOpen() const { return m_thread.joinable(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  const std::string& LastError() const { return m_error; }

 private:
  void run(void* input);

  sys::Event m_stop{sys::Event::Reset::Manual};
  std::thread m_thread;
  FrameCallback m_onFrame;
  int m_width = 0, m_height = 0, m_fps = 0;
  bool m_paced = false;
  std::string m_error;
};

}  // namespace capture
