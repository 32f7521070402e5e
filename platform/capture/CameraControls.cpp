#include "capture/CameraControls.h"

#include <linux/videodev2.h>

#include "capture/V4l2Node.h"

#include <cstring>

namespace capture {
namespace {

template <size_t N>
std::string text(const uint8_t (&field)[N]) {
  const char* p = reinterpret_cast<const char*>(field);
  return std::string(p, ::strnlen(p, N));
}

CameraControl::Type typeOf(uint32_t t) {
  switch (t) {
    case V4L2_CTRL_TYPE_INTEGER:
      return CameraControl::Type::Integer;
    case V4L2_CTRL_TYPE_BOOLEAN:
      return CameraControl::Type::Boolean;
    case V4L2_CTRL_TYPE_MENU:
      return CameraControl::Type::Menu;
    case V4L2_CTRL_TYPE_BUTTON:
      return CameraControl::Type::Button;
    default:
      return CameraControl::Type::Other;
  }
}

}  // namespace

std::vector<CameraControl> ListControls(const std::string& devicePath) {
  std::vector<CameraControl> out;
  V4l2Node node(devicePath);
  if (node.fd < 0) return out;
  v4l2_queryctrl q{};
  q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (xioctl(node.fd, VIDIOC_QUERYCTRL, &q) == 0) {
    if (!(q.flags & V4L2_CTRL_FLAG_DISABLED) && q.type != V4L2_CTRL_TYPE_CTRL_CLASS) {
      CameraControl c;
      c.id = q.id;
      c.name = text(q.name);
      c.type = typeOf(q.type);
      c.minimum = q.minimum;
      c.maximum = q.maximum;
      c.step = q.step > 0 ? q.step : 1;
      c.defaultValue = q.default_value;
      c.readOnly = (q.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED)) != 0;
      v4l2_control v{};
      v.id = q.id;
      if (c.type != CameraControl::Type::Button && xioctl(node.fd, VIDIOC_G_CTRL, &v) == 0) c.value = v.value;
      if (c.type == CameraControl::Type::Menu) {
        v4l2_querymenu m{};
        m.id = q.id;
        for (int i = q.minimum; i <= q.maximum; ++i) {
          m.index = uint32_t(i);
          if (xioctl(node.fd, VIDIOC_QUERYMENU, &m) == 0) c.menu.emplace_back(i, text(m.name));
        }
      }
      out.push_back(std::move(c));
    }
    q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
  }
  return out;
}

bool SetControl(const std::string& devicePath, uint32_t id, int value) {
  V4l2Node node(devicePath);
  if (node.fd < 0) return false;
  v4l2_control v{};
  v.id = id;
  v.value = value;
  return xioctl(node.fd, VIDIOC_S_CTRL, &v) == 0;
}

std::vector<CameraInput> ListInputs(const std::string& devicePath) {
  std::vector<CameraInput> out;
  V4l2Node node(devicePath);
  if (node.fd < 0) return out;
  v4l2_input in{};
  for (in.index = 0; xioctl(node.fd, VIDIOC_ENUMINPUT, &in) == 0; ++in.index)
    out.push_back({int(in.index), text(in.name)});
  return out;
}

std::optional<int> CurrentInput(const std::string& devicePath) {
  V4l2Node node(devicePath);
  int index = 0;
  if (node.fd < 0 || xioctl(node.fd, VIDIOC_G_INPUT, &index) < 0) return std::nullopt;
  return index;
}

bool SelectInput(const std::string& devicePath, int index) {
  V4l2Node node(devicePath);
  return node.fd >= 0 && xioctl(node.fd, VIDIOC_S_INPUT, &index) == 0;
}

}  // namespace capture
