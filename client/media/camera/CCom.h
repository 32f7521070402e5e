// A serial port by the number users give it (COM1 is 1), with its line
// settings as a "baud,parity,data,stop" text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "serial/SerialPort.h"

class CCom {
 public:
  CCom() = default;
  CCom(const CCom&) = delete;
  CCom& operator=(const CCom&) = delete;
  virtual ~CCom() = default;  // the port closes with it

  // `settings` such as "9600,n,8,1": only no parity, 8 data bits and one
  // stop bit are spoken; false (closed) for anything else, an unknown rate
  // or a port that does not open.
  virtual bool Open(int port, const std::string& settings);
  virtual bool Close();
  virtual bool Write(std::span<const uint8_t> bytes);
  virtual long Read(std::span<uint8_t> buffer);
  virtual bool IsOpen() const;

 private:
  serial::SerialPort m_port;
};
