// The local camera: the chosen device opened through the capture layer at a
// size, rate and format, its pictures handed to the frame grabber. Opening
// probes the standard sizes the device offers and switches to MJPEG by
// itself for 1920x1080 and larger when the device is too slow otherwise.
// Lists and counts the cameras for the video settings.
#pragma once

#include <string>
#include <vector>

#include "capture/CaptureDevices.h"
#include "capture/CaptureSource.h"
#include "client/media/video/CFrameGrabber.h"

class MediaHost;

class CCaptureGraph {
 public:
  static constexpr int kOk = 0;
  static constexpr int kFormatProblem = 3;  // the user can pick another size
  static constexpr int kFailed = -1;
  static constexpr int kBusy = -16;

  struct SizeEntry {
    int width = 0;
    int height = 0;
    bool supported = false;
  };

  explicit CCaptureGraph(MediaHost* host = nullptr);
  ~CCaptureGraph();
  CCaptureGraph(const CCaptureGraph&) = delete;
  CCaptureGraph& operator=(const CCaptureGraph&) = delete;

  // Opens device `deviceNumber` (1-based; 0 or past the count opens 1) at
  // *width x *height and fps; probing may change the size. kOk, then
  // pictures reach the grabber; kFormatProblem or another result after a
  // message to the user.
  int Open(int deviceNumber, int* width, int* height, int fps, bool probe, bool mjpeg);
  void Close();
  bool IsRunning() const { return m_state == 2; }
  bool IsMjpeg() const { return m_mjpeg; }

  static std::vector<std::string> ListDevices();
  static int CountDevices();

  CFrameGrabber& Grabber() { return m_grabber; }
  const std::vector<SizeEntry>& SizeTable() const { return m_sizes; }
  // The opened device (for its property pages); empty when none.
  const capture::DeviceInfo& Device() const { return m_device; }
  void SetHost(MediaHost* host);

  // The automatic MJPEG choice: at width >= 1920 and height >= 1080, when
  // the uncompressed rate at exactly that size is below 15 and the MJPEG rate
  // is 15 or more.
  static bool ChooseMjpeg(const std::vector<capture::Capability>& caps, int width, int height);
  // Marks the table entries the device offers (MJPEG sizes, or the
  // uncompressed sizes) and returns the size to open: the request when it is
  // marked, else the first marked entry, else the request.
  static void ProbeSizes(std::vector<SizeEntry>& table, const std::vector<capture::Capability>& caps,
                         bool mjpeg, int* width, int* height);
  static std::vector<SizeEntry> StandardSizes();

 private:
  void report(const std::string& caption, const std::string& text);

  MediaHost* m_host;
  capture::CaptureSource m_source;
  CFrameGrabber m_grabber;
  capture::DeviceInfo m_device;
  std::vector<SizeEntry> m_sizes = StandardSizes();
  int m_state = 0;
  bool m_mjpeg = false;
};
