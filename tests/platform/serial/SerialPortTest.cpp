#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "serial/SerialPort.h"
#include "support/PseudoTerminal.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Pty = testsupport::PseudoTerminal;

struct EnvGuard {
  explicit EnvGuard(const char* value) {
    if (value)
      ::setenv("TANDORA_SERIAL_PORTS", value, 1);
    else
      ::unsetenv("TANDORA_SERIAL_PORTS");
  }
  ~EnvGuard() { ::unsetenv("TANDORA_SERIAL_PORTS"); }
};

TEST(PtzDeviceSerialPort, PortNumbersMapToTheListedDevicesFirst) {
  EnvGuard env("/tmp/a:/tmp/b::/tmp/d");
  EXPECT_EQ(serial::PortPath(1), "/tmp/a");
  EXPECT_EQ(serial::PortPath(2), "/tmp/b");
  EXPECT_EQ(serial::PortPath(3), "");  // an empty entry names no device
  EXPECT_EQ(serial::PortPath(4), "/tmp/d");
  EXPECT_EQ(serial::PortPath(0), "");
  EXPECT_EQ(serial::PortPath(-1), "");
  // Past the list: the system's own ports, or none.
  const std::string fifth = serial::PortPath(5);
  EXPECT_TRUE(fifth.empty() || fifth == "/dev/ttyS4" || fifth == "/dev/ttyUSB4" || fifth == "/dev/ttyACM4")
      << fifth;
}

TEST(PtzDeviceSerialPort, BytesPassUnchangedBothWays) {
  Pty pty;
  ASSERT_FALSE(pty.slave.empty());
  serial::SerialPort port;
  ASSERT_TRUE(port.Open(pty.slave, 9600));
  EXPECT_TRUE(port.IsOpen());

  // Line ends, flow control, interrupt and end-of-file characters, 0xFF.
  const Bytes frame = {0xFF, 0x0A, 0x0D, 0x11, 0x13, 0x03, 0x04, 0x00, 0x7F, 0x81};
  ASSERT_TRUE(port.Write(frame));
  EXPECT_EQ(pty.Read(frame.size() + 1, std::chrono::milliseconds(300)), frame);

  ASSERT_TRUE(pty.Write(frame));
  Bytes got(frame.size());
  size_t have = 0;
  while (have < got.size()) {
    const long n = port.Read(std::span(got).subspan(have));
    ASSERT_GT(n, 0);
    have += static_cast<size_t>(n);
  }
  EXPECT_EQ(got, frame);
  EXPECT_TRUE(port.Close());
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.Write(frame));
  EXPECT_EQ(port.Read(got), -1);
}

TEST(PtzDeviceSerialPort, OpensRaw8N1AtTheRate) {
  Pty pty;
  serial::SerialPort port;
  ASSERT_TRUE(port.Open(pty.slave, 19200));
  const int fd = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(::tcgetattr(fd, &tio), 0);
  ::close(fd);
  EXPECT_EQ(::cfgetospeed(&tio), speed_t(B19200));
  EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

TEST(PtzDeviceSerialPort, WhatWaitedBeforeTheOpenIsDropped) {
  Pty pty;
  serial::SerialPort port;
  ASSERT_TRUE(port.Open(pty.slave, 2400));
  ASSERT_TRUE(pty.Write({1, 2, 3}));
  {  // the bytes reach the line's input queue before it is opened again
    const int fd = ::open(pty.slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 10000), 1);
    ::close(fd);
  }
  ASSERT_TRUE(port.Open(pty.slave, 2400));  // again: the first is closed, the queue flushed
  ASSERT_TRUE(pty.Write({9}));
  uint8_t byte[8] = {};
  ASSERT_EQ(port.Read(byte), 1);
  EXPECT_EQ(byte[0], 9);
}

TEST(PtzDeviceSerialPort, RatesOutsideTheTableAndMissingDevicesFail) {
  Pty pty;
  for (int baud : {0, -9600, 300, 9601, 38400, 115200}) {
    serial::SerialPort port;
    EXPECT_FALSE(port.Open(pty.slave, baud)) << baud;
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Write(Bytes{1}));
  }
  for (int baud : {1200, 2400, 4800, 9600, 19200}) {
    serial::SerialPort port;
    EXPECT_TRUE(port.Open(pty.slave, baud)) << baud;
  }
  serial::SerialPort port;
  EXPECT_FALSE(port.Open("/nonexistent/ttyS0", 9600));
  EXPECT_FALSE(port.Open("", 9600));
  // A file that is no terminal refuses the settings.
  EXPECT_FALSE(port.Open("/dev/null", 9600));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.Close());
}

TEST(PtzDeviceSerialPort, ALongWriteArrivesWholeWhileTheOtherEndDrains) {
  Pty pty;
  serial::SerialPort port;
  ASSERT_TRUE(port.Open(pty.slave, 9600));
  Bytes big(200000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  Bytes got;
  std::thread reader([&] { got = pty.Read(big.size(), std::chrono::seconds(30)); });
  EXPECT_TRUE(port.Write(big));
  reader.join();
  EXPECT_EQ(got, big);
}

}  // namespace
