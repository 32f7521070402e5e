// The camera head's driver: the fifteen commands of the PTZ dialog and the
// local pane's bar framed in Pelco-D (7 bytes with a checksum, the camera
// addressed by the port number) or VISCA (camera 1), written at once;
// nothing is queued and the camera's answers are never read.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "client/media/camera/CCom.h"
#include "client/protocol/PtzControl.h"

class CPelcod : public CCom, public ptz::Device {
 public:
  // `protocol` is asked at each open: 0 Pelco-D, anything else VISCA.
  explicit CPelcod(std::function<int()> protocol);

  // Opens COM`port` at `baud`, 8N1; a VISCA camera is powered on. A port
  // that does not open leaves the driver closed and says nothing; every
  // command then fails.
  void Open(int port, int baud);
  bool IsOpen() const override { return CCom::IsOpen(); }
  // `value`: the Pelco-D address, or for 13 and 14 the preset number.
  // The result of the last write; false when the command (12, or outside
  // 1 to 15) sends nothing.
  bool Command(int code, int value, bool start) override;

  bool IsVisca() const { return m_protocol != 0; }

 private:
  bool pelco(uint8_t address, std::initializer_list<uint8_t> body);
  bool visca(std::initializer_list<uint8_t> body);
  bool pelcoCommand(int code, uint8_t value, bool start);
  bool viscaCommand(int code, uint8_t value, bool start);

  std::function<int()> m_readProtocol;
  int m_protocol = 0;
  int m_speed = 10;  // the VISCA pan and tilt speed
  int m_port = 0;
  uint8_t m_viscaAddress = 0;
};
