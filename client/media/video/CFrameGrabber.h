// The camera's frame intake: every picture the capture thread delivers
// becomes a top-down 24-bit BGR picture (MJPEG decoded, mirrored when asked,
// rows turned only for a bottom-up source), numbered, written once into a
// buffer of the picture pool and kept as the latest under the frame lock.
// The video send thread waits for a picture newer than the last it took and
// shares it without a copy (WaitNewer); a picture is written only while
// nobody holds it. Where the banner or the background is painted, the send
// thread paints a copy of its own (CopyForPainting, PaintPicture), so the
// grabber's picture stays as the camera gave it. The grabber paints the
// banner and the speech subtitle (DrawOverlay), after it
// replaced the background behind the person when that is on: a recurrent
// matting network (an ONNX model over OpenCV's dnn, CFrameGrabber_Background.cpp)
// makes the matte, and a chosen picture is blended in behind.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "capture/CaptureSource.h"
#include "capture/FfmpegHandles.h"
#include "client/media/video/BackgroundReplacement.h"
#include "client/media/video/CameraPicturePool.h"
#include "sys/CondVar.h"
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
  // The latest picture, shared (null as for GetFrame).
  CameraPictureRef Latest();
  // Waits up to `wait`, or until `stop`, for a picture numbered above
  // `after` and shares the latest one; null when none came.
  CameraPictureRef WaitNewer(uint64_t after, std::chrono::milliseconds wait, std::stop_token stop = {});
  // A copy of `picture` in a pool buffer, for the caller to paint on.
  std::shared_ptr<CameraPicture> CopyForPainting(const CameraPicture& picture);
  // Buffers the picture pool has made (tests).
  uint64_t PictureBuffersMade() const { return m_pool->Made(); }
  // Paints the banner onto the caller's picture (the grabber's size, BGR24,
  // top row first) in place: the picture, or null when nothing was painted.
  uint8_t* DrawOverlay(uint8_t* picture);
  // The same for a picture of the caller's own: false when it is not of the
  // grabber's size (the camera was just re-opened) or nothing was painted.
  bool PaintPicture(CameraPicture& picture);
  // The painting steps: 0 done, -1 without a host.
  int PaintOverlay(uint8_t* picture);
  void SetHost(MediaHost* host) { m_host = host; }
  void SetBanner(const BannerSnapshot* banner) { m_banner = banner; }
  // Painted after the banner, while it is shown (null: none); any thread.
  void SetSubtitlePainter(SubtitlePainter* painter) { m_subtitle = painter; }

  // --- Background replacement. The segmentation lock guards the network,
  // its recurrent state and both background pictures.
  // Makes the network and loads the model (the send thread, once): false
  // when it is missing or unfit, and replacement stays off for this
  // grabber's life.
  bool InitHumanSegModel();
  // Blends the background behind the person in the caller's picture
  // (BGR24, width x height); nothing without a loaded model or a background.
  void ReplaceBackground(uint8_t* picture, int width, int height, int targetSize);
  // Installs the background (window thread); an empty picture clears it.
  void SetBackgroundImage(background::BgrPicture picture);
  // Loads the background from a file through the picture loader (the
  // send thread); false when it does not load.
  bool LoadBackgroundImage(const std::string& path);
  void FreeBackground();
  void ReleaseModel();
  bool HasBackground();
  // Set once before the send thread starts.
  void SetPictureLoader(background::PictureLoader loader) { m_loader = std::move(loader); }
  // The model file (tests): by default bg.onnx in the background folder.
  void SetModelPath(std::string path) { m_modelPath = std::move(path); }
  // Whether a model was tried, and whether it loaded.
  bool ModelTried() const { return m_modelTried; }
  bool ModelLoaded();
  // The recurrent states as the last picture left them: shape and first
  // value of each (tests).
  struct StateProbe {
    std::array<int, 4> shape{};
    float first = 0;
  };
  std::vector<StateProbe> RecurrentStates();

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
  void replaceBackgroundStep(const std::string& path, uint8_t* picture, int width, int height);

  sys::Mutex m_frameLock;  // the latest picture and its number
  sys::CondVar m_newPicture;
  const std::shared_ptr<CameraPicturePool> m_pool = CameraPicturePool::Make();
  CameraPictureRef m_picture GUARDED_BY(m_frameLock);
  uint64_t m_pictures GUARDED_BY(m_frameLock) = 0;  // pictures stored, never reset
  bool m_configured = false;
  IntakeHook m_hook;
  std::vector<uint8_t> m_copy;  // GetFrame's caller only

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

  // Background replacement. The tried flag, the loader and the model path
  // belong to the send thread (the model is made there); the rest is under
  // the segmentation lock.
  struct Segmentation;
  struct SegmentationDeleter {
    void operator()(Segmentation* s) const;
  };
  sys::Mutex m_segLock;
  std::unique_ptr<Segmentation, SegmentationDeleter> m_seg GUARDED_BY(m_segLock);
  background::BgrPicture m_background GUARDED_BY(m_segLock);
  std::vector<uint8_t> m_resized GUARDED_BY(m_segLock);  // the background at the picture's size
  int m_resizedWidth GUARDED_BY(m_segLock) = 0;
  int m_resizedHeight GUARDED_BY(m_segLock) = 0;
  bool m_modelTried = false;
  std::string m_modelPath;
  background::PictureLoader m_loader;
  std::string m_failedBackground;  // a path that did not load, not read again
};
