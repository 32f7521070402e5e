// A serial line in raw mode, 8 data bits, no parity, 1 stop bit, the modem
// lines ignored, opened at one of the rates camera heads take (1200 to
// 19200 baud). Writes are synchronous: they return once every byte went to
// the driver or the line failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace serial {

// The device file of port `n` as users number them (1 is the first):
// entry n-1 of TANDORA_SERIAL_PORTS (a ':'-separated list) when it is set
// and has one, else the first of /dev/ttyS(n-1), /dev/ttyUSB(n-1) and
// /dev/ttyACM(n-1) that exists; "" when there is none or n < 1.
std::string PortPath(int n);

class SerialPort {
 public:
  SerialPort() = default;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort() { Close(); }

  // Opens and configures `path` and drops whatever waited in either
  // direction; false (and closed) when the device does not open, the rate
  // is not one of 1200, 2400, 4800, 9600, 19200 or the line refuses the
  // settings. An open port is closed first.
  bool Open(const std::string& path, int baud);
  // False when it was not open or closing failed.
  bool Close();
  bool IsOpen() const { return m_fd >= 0; }
  // All of `bytes`; false when closed or the line failed.
  bool Write(std::span<const uint8_t> bytes);
  // At most `buffer.size()` bytes, blocking until some arrive; -1 when
  // closed or on an error.
  long Read(std::span<uint8_t> buffer);

 private:
  int m_fd = -1;
};

}  // namespace serial
