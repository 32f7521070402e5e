#include "client/protocol/PtzControl.h"

#include <utility>

namespace ptz {

int ButtonCommand(int buttonId) {
  switch (buttonId) {
    case 1079:
      return 1;
    case 1080:
      return 2;
    case 1113:
      return 3;
    case 1078:
      return 4;
    case 1114:
      return 5;
    case 1026:
      return 6;
    case 1025:
      return 7;
    case 1027:
      return 8;
    case 1029:
      return 10;
    case 1030:
      return 11;
    default:  // 1028 and any other
      return 9;
  }
}

std::optional<DeviceCall> RemoteCall(int command, int flag, int value, int comPort) {
  if ((command >= 1 && command <= 11) || command == 15) return DeviceCall{command, comPort, flag != 0};
  if (command == 13 || command == 14) return DeviceCall{command, value, flag != 0};
  return std::nullopt;
}

Control::Control(Post post, Clock clock) : m_post(std::move(post)) { SetClock(std::move(clock)); }

void Control::SetClock(Clock clock) {
  m_clock = std::move(clock);
  if (!m_clock)
    m_clock = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch());
    };
}

bool Control::open() { return m_device && m_device->IsOpen(); }

void Control::notice(std::optional<std::chrono::milliseconds>& last) {
  const std::chrono::milliseconds now = m_clock();
  if (last && now - *last < kNoticeInterval) return;
  last = now;
  if (m_post) m_post(kNotConnected);
}

void Control::OnButton(int buttonId, bool pressed) {
  if (!open()) {
    notice(m_lastButtonNotice);
    return;
  }
  m_device->Command(ButtonCommand(buttonId), m_comPort, pressed);
}

void Control::Execute(int command, int flag, int value) {
  if (!open()) {
    notice(m_lastRemoteNotice);
    return;
  }
  if (const auto call = RemoteCall(command, flag, value, m_comPort))
    m_device->Command(call->code, call->address, call->pressed);
}

}  // namespace ptz
