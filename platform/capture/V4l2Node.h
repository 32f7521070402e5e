// An open V4L2 device node (closed with its owner) and ioctl that retries
// when a signal interrupts it; used by the device list and the controls.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace capture {

inline int xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = ::ioctl(fd, request, arg);
  while (r < 0 && errno == EINTR);
  return r;
}

struct V4l2Node {
  int fd;
  explicit V4l2Node(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
  ~V4l2Node() {
    if (fd >= 0) ::close(fd);
  }
  V4l2Node(const V4l2Node&) = delete;
  V4l2Node& operator=(const V4l2Node&) = delete;
};

}  // namespace capture
