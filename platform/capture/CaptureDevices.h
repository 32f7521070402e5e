// The cameras of this machine: V4L2 capture nodes by their card names, with
// the sizes, pixel formats and rates they offer, and a lavfi test source
// offered as one more camera when TANDORA_TEST_CAMERA names its filter
// (for example "testsrc2", or a source followed by filters such as
// "color=c=black,drawbox=..."), which is how machines without a camera run the
// video path.
#pragma once

#include <string>
#include <vector>

namespace capture {

enum class PixelKind { Rgb24, Bgr24, Mjpeg, Yuyv, Other };

// One size in one pixel format at the best rate the device gives it.
struct Capability {
  PixelKind kind = PixelKind::Other;
  int width = 0;
  int height = 0;
  double fps = 0;
};

struct DeviceInfo {
  std::string path;  // /dev/videoN, or the lavfi filter text
  std::string name;  // the card name shown to the user
  bool lavfi = false;
};

// Environment variable that offers a lavfi source as a camera.
inline constexpr const char* kTestCameraVariable = "TANDORA_TEST_CAMERA";

// V4L2 capture nodes in node order, then the lavfi camera when named.
std::vector<DeviceInfo> ListDevices();
// What the device offers; empty when it cannot be asked. The lavfi camera
// offers every standard size in BGR24 at 30 frames per second.
std::vector<Capability> QueryCapabilities(const DeviceInfo& device);

}  // namespace capture
