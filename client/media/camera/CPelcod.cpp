#include "client/media/camera/CPelcod.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

CPelcod::CPelcod(std::function<int()> protocol) : m_readProtocol(std::move(protocol)) {}

void CPelcod::Open(int port, int baud) {
  m_protocol = m_readProtocol ? m_readProtocol() : 0;
  m_port = port;
  CCom::Open(port, std::to_string(baud) + ",n,8,1");
  m_viscaAddress = 0;
  if (IsVisca()) visca({0x01, 0x04, 0x00, 0x02});  // power on
}

bool CPelcod::pelco(uint8_t address, std::initializer_list<uint8_t> body) {
  std::array<uint8_t, 7> frame{0xFF, address};
  size_t i = 2;
  for (uint8_t b : body) frame[i++] = b;
  unsigned sum = 0;
  for (size_t k = 1; k <= 5; ++k) sum += frame[k];
  frame[6] = static_cast<uint8_t>(sum % 256);
  return Write(frame);
}

bool CPelcod::visca(std::initializer_list<uint8_t> body) {
  std::vector<uint8_t> frame;
  frame.reserve(body.size() + 2);
  frame.push_back(static_cast<uint8_t>(0x81 + m_viscaAddress));
  frame.insert(frame.end(), body);
  frame.push_back(0xFF);
  return Write(frame);
}

bool CPelcod::Command(int code, int value, bool start) {
  if (code < 1 || code > 15 || code == 12) return false;
  const auto v = static_cast<uint8_t>(value);
  return IsVisca() ? viscaCommand(code, v, start) : pelcoCommand(code, v, start);
}

bool CPelcod::pelcoCommand(int code, uint8_t value, bool start) {
  const auto port = static_cast<uint8_t>(m_port);
  switch (code) {
    case 13:  // go to preset `value`
      return pelco(port, {0x00, 0x07, 0x00, value});
    case 14:  // store preset `value`
      return pelco(port, {0x00, 0x03, 0x00, value});
    case 15:  // home: preset 33
      return pelco(value, {0x00, 0x07, 0x00, 0x21});
    case 5:
      return pelco(value, {0x00, 0x03, 0x00, static_cast<uint8_t>(start ? 0x01 : 0x02)});
    default:
      break;
  }
  if (!start) return pelco(value, {0x00, 0x00, 0x00, 0x00});
  static constexpr std::array<std::pair<uint8_t, uint8_t>, 12> kMove = {{
      {0x00, 0x00},
      {0x00, 0x08},  // 1 tilt up
      {0x00, 0x10},  // 2 tilt down
      {0x00, 0x04},  // 3 pan left
      {0x00, 0x02},  // 4 pan right
      {0x00, 0x00},
      {0x01, 0x00},  // 6 focus near
      {0x00, 0x80},  // 7 focus far
      {0x00, 0x40},  // 8 zoom wide
      {0x00, 0x20},  // 9 zoom tele
      {0x04, 0x00},  // 10 iris close
      {0x02, 0x00},  // 11 iris open
  }};
  const auto [c1, c2] = kMove[static_cast<size_t>(code)];
  return pelco(value, {c1, c2, 0x0A, 0x0A});
}

bool CPelcod::viscaCommand(int code, uint8_t value, bool start) {
  const auto ss = static_cast<uint8_t>(m_speed);
  const std::initializer_list<uint8_t> stopMoving = {0x01, 0x06, 0x01, 0x10, 0x10, 0x03, 0x03};
  switch (code) {
    case 1:
      return start ? visca({0x01, 0x06, 0x01, 0x00, ss, 0x03, 0x01}) : visca(stopMoving);
    case 2:
      return start ? visca({0x01, 0x06, 0x01, 0x00, ss, 0x03, 0x02}) : visca(stopMoving);
    case 3:
      return start ? visca({0x01, 0x06, 0x01, ss, 0x00, 0x01, 0x03}) : visca(stopMoving);
    case 4:
      return start ? visca({0x01, 0x06, 0x01, ss, 0x00, 0x02, 0x03}) : visca(stopMoving);
    case 5:  // focus auto/manual
      return start ? visca({0x01, 0x04, 0x38, 0x10}) : visca(stopMoving);
    case 6:  // focus near, in manual focus
    case 7:  // focus far
      if (!start) return visca({0x01, 0x04, 0x08, 0x00});
      visca({0x01, 0x04, 0x38, 0x03});
      return visca({0x01, 0x04, 0x08, static_cast<uint8_t>(code == 6 ? 0x03 : 0x02)});
    case 8:
      return visca({0x01, 0x04, 0x07, static_cast<uint8_t>(start ? 0x03 : 0x00)});
    case 9:
      return visca({0x01, 0x04, 0x07, static_cast<uint8_t>(start ? 0x02 : 0x00)});
    case 10:
      return visca({0x01, 0x04, 0x0B, 0x03});
    case 11:
      return visca({0x01, 0x04, 0x0B, 0x02});
    case 13:
      return visca({0x01, 0x04, 0x3F, 0x02, value});
    case 14:
      return visca({0x01, 0x04, 0x3F, 0x01, value});
    case 15:
      return visca({0x01, 0x06, 0x05});
    default:
      return false;
  }
}
