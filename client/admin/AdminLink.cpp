#include "client/admin/AdminLink.h"

#include "client/core/ConferenceCore.h"
#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"

AdminLists AdminLink::Lists() const { return m_core.State().Lists(); }

void AdminLink::UpdateLists(const std::function<void(AdminLists&)>& change) {
  m_core.State().UpdateLists(change);
}

int32_t AdminLink::DepartmentFilter() const { return Lists().departmentFilter; }

void AdminLink::SetDepartmentFilter(int32_t filter) {
  UpdateLists([filter](AdminLists& l) { l.departmentFilter = filter; });
}

std::string AdminLink::OwnName() const { return m_core.State().UserName(); }
std::string AdminLink::RoomName() const { return m_core.State().RoomName(); }
bool AdminLink::IsChairman() const { return m_core.State().IsChairman(); }

bool AdminLink::SendContentText(ControlType type, const std::string& text) {
  std::string wire;
  if (!CZqKernel_String::UTF82Ansi(text.c_str(), &wire)) return false;
  ControlPacket head(type);
  SetNameUtf8(head.nameA, OwnName());
  return send(WithText(head, wire));
}

bool AdminLink::send(std::span<const uint8_t> record) {
  if (!m_core.HasLink(ConferenceCore::Link::Control)) return false;
  if (sent) sent(record);
  return m_core.SendRecord(ConferenceCore::Link::Control, record);
}

bool AdminLink::SendBare(uint8_t sub, uint8_t flag, const std::string& name) {
  ControlPacket head(ControlType::AdminMessage);
  head.p41 = flag;
  head.p43 = sub;
  SetNameUtf8(head.nameA, name);
  return send(Bytes(head));
}

bool AdminLink::SendNames(uint8_t sub, const std::string& nameA, const std::string& nameB) {
  ControlPacket head(ControlType::AdminMessage);
  head.p43 = sub;
  SetNameUtf8(head.nameA, nameA);
  SetNameUtf8(head.nameB, nameB);
  return send(Bytes(head));
}

bool AdminLink::SendText(uint8_t sub, const std::string& text, const std::string& name) {
  std::string wire;
  if (!CZqKernel_String::UTF82Ansi(text.c_str(), &wire)) return false;
  ControlPacket head(ControlType::AdminMessage);
  head.p43 = sub;
  SetNameUtf8(head.nameA, name);
  return send(WithText(head, wire));
}

bool AdminLink::SendRemoveUser(const std::string& name) {
  if (!m_core.HasLink(ConferenceCore::Link::Control)) return false;
  if (sent) {
    ControlPacket head(ControlType::RemoveUser);
    SetNameUtf8(head.nameB, name);
    sent(Bytes(head));
  }
  return m_core.SendRemoveUser(name);
}
