#include "client/media/video/CCaptureGraph.h"

#include "client/media/video/MediaHost.h"

namespace {

bool uncompressed(capture::PixelKind k) {
  return k == capture::PixelKind::Rgb24 || k == capture::PixelKind::Bgr24 || k == capture::PixelKind::Yuyv;
}

}  // namespace

CCaptureGraph::CCaptureGraph(MediaHost* host) : m_host(host) { m_grabber.SetHost(host); }

CCaptureGraph::~CCaptureGraph() { Close(); }

void CCaptureGraph::SetHost(MediaHost* host) {
  m_host = host;
  m_grabber.SetHost(host);
}

std::vector<CCaptureGraph::SizeEntry> CCaptureGraph::StandardSizes() {
  return {{352, 288},  {640, 480},   {704, 576},   {720, 576},
          {1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
}

void CCaptureGraph::report(const std::string& caption, const std::string& text) {
  if (m_host) m_host->ShowMessage(caption, text);
}

bool CCaptureGraph::ChooseMjpeg(const std::vector<capture::Capability>& caps, int width, int height) {
  if (width < 1920 || height < 1080) return false;
  double rawFps = 0, mjpegFps = 0;
  for (const auto& c : caps) {
    if (c.width != width || c.height != height || c.fps <= 0) continue;
    if (uncompressed(c.kind)) rawFps = c.fps;
    if (c.kind == capture::PixelKind::Mjpeg) mjpegFps = c.fps;
  }
  return rawFps < 15 && mjpegFps >= 15;
}

void CCaptureGraph::ProbeSizes(std::vector<SizeEntry>& table, const std::vector<capture::Capability>& caps,
                               bool mjpeg, int* width, int* height) {
  if (caps.empty()) return;  // the device's capabilities cannot be read: no walk
  for (const auto& c : caps) {
    if (mjpeg ? c.kind != capture::PixelKind::Mjpeg : !uncompressed(c.kind)) continue;
    for (auto& e : table)
      if (e.width == c.width && e.height == c.height) e.supported = true;
  }
  if (table.empty()) return;
  for (const auto& e : table)
    if (e.width == *width && e.height == *height && e.supported) return;
  for (const auto& e : table)
    if (e.supported) {
      *width = e.width;
      *height = e.height;
      return;
    }
}

std::vector<std::string> CCaptureGraph::ListDevices() {
  std::vector<std::string> names;
  for (auto& d : capture::ListDevices()) names.push_back(d.name);
  return names;
}

int CCaptureGraph::CountDevices() { return int(capture::ListDevices().size()); }

int CCaptureGraph::Open(int deviceNumber, int* width, int* height, int fps, bool probe, bool mjpeg) {
  Close();
  const auto devices = capture::ListDevices();
  if (deviceNumber <= 0 || deviceNumber > int(devices.size())) deviceNumber = 1;
  if (devices.empty()) return kFailed;
  m_device = devices[size_t(deviceNumber - 1)];
  const auto caps = capture::QueryCapabilities(m_device);

  if (!mjpeg && ChooseMjpeg(caps, *width, *height)) {
    mjpeg = true;
    m_mjpeg = true;
    if (m_host) m_host->SetMjpegEncode();
  }
  m_grabber.Configure(mjpeg);
  if (probe || mjpeg) ProbeSizes(m_sizes, caps, mjpeg, width, height);

  const auto result = m_source.Open(m_device, *width, *height, fps, mjpeg,
                                    [this](const capture::Frame& f) { m_grabber.OnSample(f); });
  // The driver may settle on another size than asked: that size is not
  // offered as asked.
  const bool sizeKept =
      result != capture::OpenResult::Ok || (m_source.Width() == *width && m_source.Height() == *height);
  if (result == capture::OpenResult::FormatRejected || !sizeKept) {
    m_source.Close();
    m_grabber.Reset();
    report("提示",
           "视频捕捉设备(摄像头或者摄像机)不支持" + std::to_string(*width) + "*" + std::to_string(*height) +
               "的分辨率,请在菜单的\r\n\r\n‘系统设置’->'视频设置'视频分辨率设置里手动选择合适的视频分辨率。");
    return kFormatProblem;
  }
  if (result == capture::OpenResult::NoDevice) {
    m_grabber.Reset();
    report("视频捕捉", "Unable to access video capture device!");
    return kFailed;
  }
  if (result != capture::OpenResult::Ok) {
    m_grabber.Reset();
    report("提示", "视频捕捉设备正被其他的程序占用,无法同时捕捉视频数据。");
    return result == capture::OpenResult::Busy ? kBusy : kFailed;
  }
  m_grabber.ReadFormat(m_source.Width(), m_source.Height(), 3);
  m_state = 2;
  return kOk;
}

void CCaptureGraph::Close() {
  m_source.Close();
  m_state = 0;
  m_grabber.Reset();
}
