// The local pan-tilt-zoom camera as the window drives it: the PTZ dialog's
// buttons and the remote PTZ record become command codes of the serial
// device, and while no device is open each of the two paths tells the user
// so at most once per 1001 ms (a second failure within 1000 ms is silent).
//
// Command codes: 1 tilt up, 2 tilt down, 3 pan left, 4 pan right, 5 auto,
// 6 focus near, 7 focus far, 8 zoom wide, 9 zoom tele, 10 iris close,
// 11 iris open, 13 go to preset, 14 set preset, 15 home position.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace ptz {

constexpr const char* kNotConnected = "云台设备未连接或串口未打开，无法执行云台控制";
constexpr std::chrono::milliseconds kNoticeInterval{1001};

// The serial camera head (none: closed).
class Device {
 public:
  virtual ~Device() = default;
  virtual bool IsOpen() const = 0;
  // `address`: the camera address (or the preset number for 13 and 14);
  // `pressed` starts a movement, released stops it. Whether the frames
  // went out (false also for a code that sends nothing).
  virtual bool Command(int code, int address, bool pressed) = 0;
};

// The command of a PTZ dialog button (an unknown id zooms in, as the
// dialog's last button does).
int ButtonCommand(int buttonId);

// What the remote PTZ record (command, flag, value) asks of the device;
// nothing for a command the device does not take.
struct DeviceCall {
  int code = 0;
  int address = 0;
  bool pressed = false;
  bool operator==(const DeviceCall&) const = default;
};
std::optional<DeviceCall> RemoteCall(int command, int flag, int value, int comPort);

// Both paths over one device, a clock and the system message.
class Control {
 public:
  using Clock = std::function<std::chrono::milliseconds()>;
  using Post = std::function<void(const std::string&)>;
  explicit Control(Post post, Clock clock = {});

  // Null: no device (closed).
  void SetDevice(Device* device) { m_device = device; }
  void SetComPort(int port) { m_comPort = port; }
  // Null: the steady clock.
  void SetClock(Clock clock);
  void OnButton(int buttonId, bool pressed);
  void Execute(int command, int flag, int value);

 private:
  bool open();
  void notice(std::optional<std::chrono::milliseconds>& last);

  Post m_post;
  Clock m_clock;
  Device* m_device = nullptr;
  int m_comPort = 1;
  std::optional<std::chrono::milliseconds> m_lastButtonNotice, m_lastRemoteNotice;
};

}  // namespace ptz
