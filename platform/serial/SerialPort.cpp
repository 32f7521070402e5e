#include "serial/SerialPort.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>

namespace serial {

namespace {

bool Speed(int baud, speed_t& speed) {
  switch (baud) {
    case 1200:
      speed = B1200;
      return true;
    case 2400:
      speed = B2400;
      return true;
    case 4800:
      speed = B4800;
      return true;
    case 9600:
      speed = B9600;
      return true;
    case 19200:
      speed = B19200;
      return true;
    default:
      return false;
  }
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string PortPath(int n) {
  if (n < 1) return "";
  if (const char* list = std::getenv("TANDORA_SERIAL_PORTS")) {
    std::string entries = list;
    size_t start = 0;
    for (int i = 1;; ++i) {
      const size_t end = entries.find(':', start);
      if (i == n) return entries.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  const std::string index = std::to_string(n - 1);
  for (const char* prefix : {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"}) {
    const std::string path = prefix + index;
    if (Exists(path)) return path;
  }
  return "";
}

bool SerialPort::Open(const std::string& path, int baud) {
  Close();
  speed_t speed{};
  if (path.empty() || !Speed(baud, speed)) return false;
  // Not our controlling terminal; opened without blocking on carrier, then
  // switched to blocking writes.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios tio{};
  bool ok = ::tcgetattr(fd, &tio) == 0;
  if (ok) {
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ok = ::cfsetispeed(&tio, speed) == 0 && ::cfsetospeed(&tio, speed) == 0 &&
         ::tcsetattr(fd, TCSANOW, &tio) == 0 && ::tcflush(fd, TCIOFLUSH) == 0;
  }
  if (ok) {
    const int flags = ::fcntl(fd, F_GETFL);
    ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
  }
  if (!ok) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

bool SerialPort::Close() {
  if (m_fd < 0) return false;
  const int fd = m_fd;
  m_fd = -1;
  return ::close(fd) == 0;
}

bool SerialPort::Write(std::span<const uint8_t> bytes) {
  if (m_fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

long SerialPort::Read(std::span<uint8_t> buffer) {
  if (m_fd < 0) return -1;
  for (;;) {
    const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

}  // namespace serial
