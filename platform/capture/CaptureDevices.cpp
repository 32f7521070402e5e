#include "capture/CaptureDevices.h"

#include <linux/videodev2.h>

#include "capture/V4l2Node.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace capture {
namespace {

PixelKind kindOf(uint32_t fourcc) {
  switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
      return PixelKind::Mjpeg;
    case V4L2_PIX_FMT_RGB24:
      return PixelKind::Rgb24;
    case V4L2_PIX_FMT_BGR24:
      return PixelKind::Bgr24;
    case V4L2_PIX_FMT_YUYV:
      return PixelKind::Yuyv;
    default:
      return PixelKind::Other;
  }
}

constexpr int kStandardSizes[][2] = {{352, 288},  {640, 480},   {704, 576},   {720, 576},
                                     {1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};

double bestRate(int fd, uint32_t fourcc, int w, int h) {
  double best = 0;
  v4l2_frmivalenum iv{};
  iv.pixel_format = fourcc;
  iv.width = static_cast<uint32_t>(w);
  iv.height = static_cast<uint32_t>(h);
  for (iv.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) == 0; ++iv.index) {
    const v4l2_fract f = iv.type == V4L2_FRMIVAL_TYPE_DISCRETE ? iv.discrete : iv.stepwise.min;
    if (f.numerator > 0) best = std::max(best, double(f.denominator) / f.numerator);
    if (iv.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
  }
  return best;
}

}  // namespace

std::vector<DeviceInfo> ListDevices() {
  std::vector<DeviceInfo> out;
  for (int n = 0; n < 64; ++n) {
    const std::string path = "/dev/video" + std::to_string(n);
    V4l2Node fd(path);
    if (fd.fd < 0) continue;
    v4l2_capability cap{};
    if (xioctl(fd.fd, VIDIOC_QUERYCAP, &cap) < 0) continue;
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) continue;
    const char* card = reinterpret_cast<const char*>(cap.card);
    out.push_back({path, std::string(card, ::strnlen(card, sizeof cap.card)), false});
  }
  if (const char* filter = std::getenv(kTestCameraVariable); filter && *filter)
    out.push_back({filter, std::string(filter) + " (lavfi)", true});
  return out;
}

std::vector<Capability> QueryCapabilities(const DeviceInfo& device) {
  std::vector<Capability> out;
  if (device.lavfi) {
    for (auto& s : kStandardSizes) out.push_back({PixelKind::Bgr24, s[0], s[1], 30});
    return out;
  }
  V4l2Node fd(device.path);
  if (fd.fd < 0) return out;
  v4l2_fmtdesc fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (fmt.index = 0; xioctl(fd.fd, VIDIOC_ENUM_FMT, &fmt) == 0; ++fmt.index) {
    v4l2_frmsizeenum fs{};
    fs.pixel_format = fmt.pixelformat;
    for (fs.index = 0; xioctl(fd.fd, VIDIOC_ENUM_FRAMESIZES, &fs) == 0; ++fs.index) {
      if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        const int w = int(fs.discrete.width), h = int(fs.discrete.height);
        out.push_back({kindOf(fmt.pixelformat), w, h, bestRate(fd.fd, fmt.pixelformat, w, h)});
        continue;
      }
      // A range of sizes: the standard sizes inside it.
      const auto& r = fs.stepwise;
      for (auto& s : kStandardSizes)
        if (uint32_t(s[0]) >= r.min_width && uint32_t(s[0]) <= r.max_width &&
            uint32_t(s[1]) >= r.min_height && uint32_t(s[1]) <= r.max_height)
          out.push_back({kindOf(fmt.pixelformat), s[0], s[1], bestRate(fd.fd, fmt.pixelformat, s[0], s[1])});
      break;
    }
  }
  return out;
}

}  // namespace capture
