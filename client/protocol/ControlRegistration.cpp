#include "client/protocol/ControlRegistration.h"

#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"

ControlRegistration::ControlRegistration(std::string userName, std::string token)
    : m_userName(std::move(userName)), m_token(std::move(token)) {}

std::vector<std::vector<uint8_t>> ControlRegistration::Records(int room) const {
  const ControlTextPacket join = MakeRoomJoin(std::to_string(room));
  auto a = Bytes(join);
  return {{a.begin(), a.end()}, RegisterRecord()};
}

std::vector<uint8_t> ControlRegistration::RegisterRecord() const {
  const ControlTextPacket reg = MakeControlRegister(CZqKernel_String::UTF82Ansi(m_userName), m_token);
  auto b = Bytes(reg);
  return {b.begin(), b.end()};
}

bool ControlRegistration::OnRecord(const uint8_t* data, size_t size) {
  // Only the short record is the refusal: the server's other type-104
  // records carry a text after the 76-byte head.
  ControlPacket p;
  if (size != sizeof(ControlPacket) || !Parse(data, size, p) || !IsRegisterRefusal(p)) return false;
  m_refused = true;
  return true;
}
