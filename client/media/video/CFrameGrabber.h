// The camera's frame intake: every picture the capture thread delivers
// becomes a top-down 24-bit BGR picture (MJPEG decoded, mirrored when asked,
// rows turned only for a bottom-up source) kept under the frame lock; the
// video send thread takes copies. On its own copy the send thread lets the
// grabber paint the banner and the speech subtitle (DrawOverlay).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "capture/CaptureSource.h"
#include "capture/FfmpegHandles.h"
#include "sys/Mutex.h"

class MediaHost;
class BannerSnapshot;
class SubtitlePainter;

class CFrameGrabber {
 public:
  // Runs on the capture thread under the frame lock, on each stored picture.
  using IntakeHook = std::function<void(uint8_t* bgr, int width, int height, int64_t captureUs)>;

  CFrameGrabber() = default;
  ~CFrameGrabber();
  CFrameGrabber(const CFrameGrabber&) = delete;
  CFrameGrabber& operator=(const CFrameGrabber&) = delete;

  // --- The capture graph's side.
  // The samples will be MJPEG (else BGR24); the grabber takes samples from now.
  void Configure(bool mjpeg);
  // The size the source delivers.
  void ReadFormat(int width, int height, int bytesPerPixel);
  // One sample (capture thread).
  void OnSample(const capture::Frame& frame);
  // Frees the picture and forgets the format (the graph closed).
  void Reset();

  void SetMjpeg(bool on) { m_mjpeg = on; }
  void SetMirror(bool on) { m_mirror = on; }
  void SetIntakeHook(IntakeHook hook);

  // --- The send thread's side.
  // A copy of the latest picture, valid until the next call; null before the
  // first picture, after an MJPEG failure, or when no source is configured.
  const uint8_t* GetFrame(int* size);
  // Paints the banner onto the caller's picture (the grabber's size, BGR24,
  // top row first) in place: the picture, or null when nothing was painted.
  uint8_t* DrawOverlay(uint8_t* picture);
  // The painting steps: 0 done, -1 without a host.
  int PaintOverlay(uint8_t* picture);
  void SetHost(MediaHost* host) { m_host = host; }
  void SetBanner(const BannerSnapshot* banner) { m_banner = banner; }
  // Painted after the banner, while it is shown (null: none); any thread.
  void SetSubtitlePainter(SubtitlePainter* painter) { m_subtitle = painter; }

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int BytesPerPixel() const { return m_bytesPerPixel; }

  // 0 done, 1 the output is too small, -1 failure.
  int DecodeMjpeg(const uint8_t* sample, size_t length, uint8_t* output, size_t capacity);
  void CloseMjpegDecoder();

 private:
  void onFrame(const uint8_t* data, size_t length, bool bottomUp, int64_t captureUs) REQUIRES(m_frameLock);
  bool openMjpegDecoder();
  int paintOverlay(uint8_t* picture, int width, int height);

  sys::Mutex m_frameLock;  // the frame buffer, its capacity, the latest size
  std::vector<uint8_t> m_frame GUARDED_BY(m_frameLock);
  size_t m_latest GUARDED_BY(m_frameLock) = 0;
  bool m_configured = false;
  IntakeHook m_hook;
  std::vector<uint8_t> m_copy;  // send thread only

  int m_width = 0, m_height = 0, m_bytesPerPixel = 0;
  bool m_mjpeg = false, m_mirror = false;

  // MJPEG decoding (capture thread).
  ff::CodecContext m_mjpegDecoder;
  ff::Frame m_mjpegFrame;
  ff::Packet m_mjpegPacket;
  ff::Sws m_mjpegSws;
  int m_swsWidth = 0, m_swsHeight = 0, m_swsFormat = -1;

  // Overlay (send thread).
  MediaHost* m_host = nullptr;
  const BannerSnapshot* m_banner = nullptr;
  std::atomic<SubtitlePainter*> m_subtitle{nullptr};
  int m_scrollPosition = 0;
};
