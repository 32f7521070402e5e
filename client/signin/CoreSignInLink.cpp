#include "client/signin/CoreSignInLink.h"

#include "client/core/ConferenceCore.h"
#include "common/records/ProtocolRecords.h"

std::string CoreSignInLink::OwnName() { return m_core.State().UserName(); }
int CoreSignInLink::Room() { return m_core.State().Room(); }
std::string CoreSignInLink::RoomName() { return m_core.State().RoomName(); }
bool CoreSignInLink::IsChairman() { return m_core.State().IsChairman(); }

std::vector<std::string> CoreSignInLink::Users() {
  std::vector<std::string> names;
  for (const UserListEntry& m : m_core.State().Members()) names.push_back(m.name);
  return names;
}

void CoreSignInLink::SendNotice(const std::string& name) {
  m_core.SendControl(ControlType::SignInNotice, {.room = true, .nameA = OwnName(), .nameB = name});
}

bool CoreSignInLink::sendAdmin(uint8_t sub, const std::string& wireText, bool withText) {
  ControlPacket head(ControlType::AdminMessage);
  head.room = static_cast<uint8_t>(Room());
  head.p43 = sub;
  if (!withText) return m_core.SendRecord(ConferenceCore::Link::Control, Bytes(head));
  return m_core.SendRecord(ConferenceCore::Link::Control, WithText(head, wireText));
}

void CoreSignInLink::SendRecord(const std::string& wireText) { sendAdmin(25, wireText, true); }
bool CoreSignInLink::RequestHistory() { return sendAdmin(26, {}, false); }
bool CoreSignInLink::ClearHistory() { return sendAdmin(27, {}, false); }

std::vector<CSignRecord> CoreSignInLink::History() { return m_core.State().Lists().signRecords; }
