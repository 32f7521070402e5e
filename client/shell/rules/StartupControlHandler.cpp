#include "client/shell/rules/StartupControlHandler.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"

void StartupControlHandler::OnControlPacket(const uint8_t* record, size_t size) {
  ControlTextPacket p;
  if (size >= 2 && static_cast<ControlType>(record[1]) == ControlType::AssignUserId &&
      Parse(record, size, p)) {
    const std::string text(p.text, ::strnlen(p.text, sizeof p.text));
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() && number >= 0 && number <= INT32_MAX && m_assigned)
      m_assigned(static_cast<int32_t>(number));
  }
  if (m_next) m_next->OnControlPacket(record, size);
}
