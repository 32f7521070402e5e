#include "diz/management/CAdminHandler.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/records/ProtocolRecords.h"
#include "common/xmldocs/CConfContentDoc.h"
#include "common/xmldocs/CXmlMessageDoc.h"
#include "diz/management/CAdminDatabase.h"
#include "diz/management/CServerMessageDocs.h"
#include "diz/rooms/RoomDates.h"

namespace {

constexpr size_t kHeader = sizeof(ControlPacket);  // 76
constexpr size_t kMaxTrackedAddresses = 4096;
constexpr auto kForgetFailuresAfter = std::chrono::minutes(15);

AdminScope scopeOf(const AdminCaller& caller) {
  if (caller.right == AdminRight::SuperManager) return AdminScope::Super();
  return AdminScope::Department(caller.managedDept, caller.chairmanAccount);
}

// The head of a record of at least 76 bytes.
ControlPacket headOf(std::string_view record) {
  ControlPacket head;
  std::memcpy(static_cast<void*>(&head), record.data(), kHeader);
  return head;
}

// The text from byte 76 to the end of the record or its first zero.
std::string_view payload(std::string_view record) {
  if (record.size() <= kHeader) return {};
  std::string_view p = record.substr(kHeader);
  return p.substr(0, p.find('\0'));
}

std::string utf8(std::string_view gbk) { return CZqKernel_String::Ansi2UTF8(gbk); }

// The record sent back with its head changed.
std::string echo(std::string_view record, const ControlPacket& head) {
  std::string out(record);
  std::memcpy(out.data(), &head, kHeader);
  return out;
}

// The answers to the password checks and changes echo their request
// without the typed passwords: the bytes after the head are zero.
std::string echoFlag(std::string_view record, ControlPacket head, bool flag) {
  head.p41 = flag ? 1 : 0;
  std::string out = echo(record, head);
  const auto sub = static_cast<AdminOp>(head.p43);
  if (sub == AdminOp::CheckAdminPassword || sub == AdminOp::ChangeAdminPassword ||
      sub == AdminOp::ChangePassword)
    std::fill(out.begin() + kHeader, out.end(), '\0');
  return out;
}

std::string echoValue(std::string_view record, ControlPacket head, int32_t value) {
  head.value = value;
  return echo(record, head);
}

}  // namespace

CAdminHandler::CAdminHandler(CServerDatabase& database, LogFn log, PasswordSwitch passwordSwitch, Clock clock)
    : m_database(database),
      m_log(std::move(log)),
      m_switch(std::move(passwordSwitch)),
      m_clock(std::move(clock)) {
  if (!m_clock) m_clock = [] { return std::chrono::steady_clock::now(); };
  m_today = [] { return roomdates::LocalToday(); };
}

void CAdminHandler::log(const AdminCaller& caller, uint8_t sub, const std::string& what) const {
  if (m_log)
    m_log("拒绝管理请求 " + std::to_string(sub) + ": 用户" + caller.userName + " 来自" + caller.address +
          " " + what);
}

std::string CAdminHandler::documentAnswer(uint8_t type, uint8_t sub, const std::string& utf8Text,
                                          const AdminCaller& caller, std::string_view nameField) const {
  const std::string wire = CZqKernel_String::UTF82Ansi(utf8Text);
  if (wire.empty() && !utf8Text.empty()) {
    log(caller, sub, "answer has no code page 936 form");
    return {};
  }
  if (kHeader + wire.size() > kMaxReplyBytes) {
    log(caller, sub, "answer of " + std::to_string(wire.size()) + " bytes too long to send");
    return {};
  }
  ControlPacket header{static_cast<ControlType>(type)};
  header.p43 = sub;
  if (!nameField.empty()) SetName(header.nameA, nameField);
  std::string out(reinterpret_cast<const char*>(&header), kHeader);
  return out + wire;
}

bool CAdminHandler::passwordCheckAllowed(const std::string& address) {
  sys::MutexLock lock(m_failuresLock);
  const auto now = m_clock();
  auto it = m_failures.find(address);
  if (it == m_failures.end()) return true;
  if (now - it->second.last > kForgetFailuresAfter) {
    m_failures.erase(it);
    return true;
  }
  if (it->second.count < kFreeFailures) return true;
  const int doublings = std::min(it->second.count - kFreeFailures, 6);
  const auto delay =
      std::min<std::chrono::steady_clock::duration>(std::chrono::seconds(1L << doublings), kMaxDelay);
  return now - it->second.last >= delay;
}

void CAdminHandler::passwordCheckResult(const std::string& address, bool matched) {
  sys::MutexLock lock(m_failuresLock);
  if (matched) {
    m_failures.erase(address);
    return;
  }
  const auto now = m_clock();
  if (m_failures.size() >= kMaxTrackedAddresses && !m_failures.count(address)) {
    // Keep the table bounded: forget the entry that failed longest ago.
    auto oldest = std::min_element(m_failures.begin(), m_failures.end(), [](const auto& a, const auto& b) {
      return a.second.last < b.second.last;
    });
    m_failures.erase(oldest);
  }
  Failures& f = m_failures[address];
  ++f.count;
  f.last = now;
}

CAdminHandler::Request::Request(const AdminCaller& c, std::string_view rec, const ControlPacket& h,
                                CAdminDatabase& d, AdminScope s)
    : caller(c),
      record(rec),
      head(h),
      text(payload(rec)),
      name(GetName(h.nameA)),
      db(d),
      scope(s),
      room(std::to_string(c.roomId)) {}

// The sub-operations: who may ask, what a failure answers, and the handler.
const CAdminHandler::SubOperation CAdminHandler::kSubOperations[] = {
    {AdminOp::AddUser, Need::Manager, Answer::Document, false, &CAdminHandler::addUser},
    {AdminOp::DeleteUser, Need::Manager, Answer::None, false, &CAdminHandler::deleteUser},
    {AdminOp::UpdateUser, Need::Manager, Answer::Document, false, &CAdminHandler::updateUser},
    {AdminOp::ListUsers, Need::Manager, Answer::Document, false, &CAdminHandler::listUsers},
    {AdminOp::AddRoom, Need::Manager, Answer::Document, false, &CAdminHandler::addRoom},
    {AdminOp::DeleteRoom, Need::Manager, Answer::None, false, &CAdminHandler::deleteRoom},
    {AdminOp::UpdateRoom, Need::Manager, Answer::Document, false, &CAdminHandler::updateRoom},
    {AdminOp::ListRooms, Need::Manager, Answer::Document, false, &CAdminHandler::listRooms},
    {AdminOp::CheckAdminPassword, Need::Anyone, Answer::EchoFlag, false, &CAdminHandler::checkAdminPassword},
    {AdminOp::ChangeAdminPassword, Need::Super, Answer::EchoFlag, false, &CAdminHandler::changeAdminPassword},
    {AdminOp::ReadPasswordSwitch, Need::Anyone, Answer::EchoFlag, false, &CAdminHandler::readPasswordSwitch},
    {AdminOp::SetPasswordSwitch, Need::Super, Answer::None, false, &CAdminHandler::setPasswordSwitch},
    {AdminOp::AddDept, Need::Super, Answer::Document, false, &CAdminHandler::addDept},
    {AdminOp::DeleteDept, Need::Super, Answer::None, false, &CAdminHandler::deleteDept},
    {AdminOp::UpdateDept, Need::Super, Answer::Document, false, &CAdminHandler::updateDept},
    {AdminOp::ListDepts, Need::Manager, Answer::Document, false, &CAdminHandler::listDepts},
    {AdminOp::ListUsersByDept, Need::Manager, Answer::Document, false, &CAdminHandler::listUsersByDept},
    {AdminOp::ListUsersByRoom, Need::Manager, Answer::Document, false, &CAdminHandler::listUsersByRoom},
    {AdminOp::SetUserRoom, Need::Manager, Answer::None, false, &CAdminHandler::setUserRoom},
    {AdminOp::ChangePassword, Need::Anyone, Answer::EchoFlag, true, &CAdminHandler::changePassword},
    {AdminOp::FindDeptByManager, Need::Anyone, Answer::EchoValue, true, &CAdminHandler::findDeptByManager},
    {AdminOp::AddLoginRecord, Need::Super, Answer::DocumentAlways, false, &CAdminHandler::addLoginRecord},
    {AdminOp::DeleteLoginRecord, Need::Super, Answer::None, false, &CAdminHandler::deleteLoginRecord},
    {AdminOp::UpdateLoginRecord, Need::Super, Answer::DocumentAlways, false,
     &CAdminHandler::updateLoginRecord},
    {AdminOp::ListLoginRecords, Need::Super, Answer::DocumentAlways, false, &CAdminHandler::listLoginRecords},
    {AdminOp::AddSignRecord, Need::Anyone, Answer::None, false, &CAdminHandler::addSignRecord},
    {AdminOp::ListSignRecords, Need::Anyone, Answer::Document, false, &CAdminHandler::listSignRecords},
    {AdminOp::DeleteSignRecords, Need::Anyone, Answer::None, false, &CAdminHandler::deleteSignRecords},
};

const CAdminHandler::SubOperation* CAdminHandler::findSubOperation(uint8_t sub) {
  for (const SubOperation& op : kSubOperations)
    if (static_cast<uint8_t>(op.op) == sub) return &op;
  return nullptr;
}

std::string CAdminHandler::failureAnswer(const SubOperation& op, const Request& r) const {
  const uint8_t sub = static_cast<uint8_t>(op.op);
  switch (op.answer) {
    case Answer::DocumentAlways:
      return documentAnswer(72, sub, {}, r.caller);
    case Answer::EchoFlag:
      return echoFlag(r.record, r.head, false);
    case Answer::EchoValue:
      return echoValue(r.record, r.head, 0);
    case Answer::None:
    case Answer::Document:
      break;
  }
  return {};
}

AdminReply CAdminHandler::HandleAdmin(const AdminCaller& caller, std::string_view record) {
  AdminReply reply;
  if (record.size() < kHeader) return reply;
  const ControlPacket head = headOf(record);
  const uint8_t sub = head.p43;
  const SubOperation* op = findSubOperation(sub);
  if (!op) return reply;
  CAdminDatabase db(m_database);
  Request r(caller, record, head, db, scopeOf(caller));
  const bool allowed =
      op->need == Need::Anyone || caller.right == AdminRight::SuperManager ||
      (op->need == Need::Manager && caller.right == AdminRight::DeptManager && caller.managedDept != 0);
  if (!allowed)
    r.refusal = "without the right";
  else if (op->ownName && (caller.userName.empty() || utf8(r.name) != caller.userName))
    r.refusal = "for another user's name";
  else
    (this->*op->handler)(r);

  if (r.refusal) {
    log(caller, sub, *r.refusal);
    reply.record = failureAnswer(*op, r);
    return reply;
  }
  reply.grant = r.grant;
  if (r.answer) {
    reply.record = *r.answer;
    return reply;
  }
  if (!db.Refusal().empty() && op->answer != Answer::EchoFlag) log(caller, sub, db.Refusal());
  switch (op->answer) {
    case Answer::None:
    case Answer::EchoValue:
      break;
    case Answer::Document:
      if (!r.document.empty()) reply.record = documentAnswer(72, sub, r.document, caller);
      // The room list says which list it is (byte 41: the rooms valid today),
      // so the room page and the membership page each keep their own.
      if (op->op == AdminOp::ListRooms && !reply.record.empty())
        reply.record[41] = static_cast<char>(head.p41);
      break;
    case Answer::DocumentAlways:
      reply.record = documentAnswer(72, sub, r.document, caller);
      if (reply.record.empty()) reply.record = documentAnswer(72, sub, {}, caller);
      break;
    case Answer::EchoFlag:
      reply.record = echoFlag(record, head, r.flag);
      break;
  }
  return reply;
}

// --- The sub-operations

void CAdminHandler::addUser(Request& r) { r.document = r.db.AddUser(r.text, r.scope); }
void CAdminHandler::deleteUser(Request& r) { r.db.DeleteUser(r.text, r.scope); }
void CAdminHandler::updateUser(Request& r) { r.document = r.db.UpdateUser(r.text, r.scope); }
void CAdminHandler::listUsers(Request& r) { r.document = r.db.ListUsers(r.scope); }
void CAdminHandler::addRoom(Request& r) { r.document = r.db.AddRoom(r.text, r.scope); }
void CAdminHandler::deleteRoom(Request& r) { r.db.DeleteRoom(r.text, r.scope); }
void CAdminHandler::updateRoom(Request& r) { r.document = r.db.UpdateRoom(r.text, r.scope); }
void CAdminHandler::listRooms(Request& r) {
  r.document = r.db.ListRooms(r.scope, r.head.p41 != 0, m_today());
}

bool CAdminHandler::passwordCheckAllowed(Request& r) {
  if (passwordCheckAllowed(r.caller.address)) return true;
  r.refusal = "wrong passwords from this address, delayed";
  return false;
}

void CAdminHandler::passwordOutcome(Request& r, bool checked) {
  const uint8_t sub = r.head.p43;
  if (checked) passwordCheckResult(r.caller.address, r.flag);
  if (!r.flag) log(r.caller, sub, sub == 8 ? "wrong administrator password" : "password not changed");
}

void CAdminHandler::checkAdminPassword(Request& r) {
  if (!passwordCheckAllowed(r)) return;
  r.flag = r.db.CheckAdminPassword(utf8(r.text));
  passwordOutcome(r, true);
  if (r.flag) r.grant = AdminGrant{AdminRight::SuperManager, 0};
}

void CAdminHandler::changeAdminPassword(Request& r) {
  if (!passwordCheckAllowed(r)) return;
  r.flag = r.db.ChangeAdminPassword(r.text);
  passwordOutcome(r, r.flag || r.db.Refusal() == CAdminDatabase::kWrongOldPassword);
}

void CAdminHandler::changePassword(Request& r) {
  if (!passwordCheckAllowed(r)) return;
  r.flag = r.db.ChangePassword(r.text, r.caller.userId);
  passwordOutcome(r, r.flag || r.db.Refusal() == CAdminDatabase::kWrongOldPassword);
}

void CAdminHandler::readPasswordSwitch(Request& r) { r.flag = m_switch.read && m_switch.read(); }

void CAdminHandler::setPasswordSwitch(Request& r) {
  if (m_switch.write) m_switch.write(r.head.p41 != 0);
}

void CAdminHandler::addDept(Request& r) { r.document = r.db.AddDept(r.text); }
void CAdminHandler::deleteDept(Request& r) { r.db.DeleteDept(r.text); }
void CAdminHandler::updateDept(Request& r) { r.document = r.db.UpdateDept(r.text); }
void CAdminHandler::listDepts(Request& r) { r.document = r.db.ListDepts(r.scope); }
void CAdminHandler::listUsersByDept(Request& r) {
  r.document = r.db.ListUsersByDept(LeadingInteger(r.name), r.scope);
}
void CAdminHandler::listUsersByRoom(Request& r) {
  r.document = r.db.ListUsersByRoom(LeadingInteger(r.name), r.scope);
}

void CAdminHandler::setUserRoom(Request& r) {
  r.db.SetUserRoom(LeadingInteger(GetName(r.head.nameB)), LeadingInteger(r.name), r.scope);
}

void CAdminHandler::findDeptByManager(Request& r) {
  const int32_t dept = r.db.FindDeptByManager(r.caller.userName);
  // The manager right never replaces the super administrator's.
  if (dept != 0 && r.caller.right != AdminRight::SuperManager)
    r.grant = AdminGrant{AdminRight::DeptManager, dept};
  r.answer = echoValue(r.record, r.head, dept);
}

void CAdminHandler::addLoginRecord(Request& r) { r.document = r.db.AddLoginRecord(r.text); }
void CAdminHandler::deleteLoginRecord(Request& r) { r.db.DeleteLoginRecord(r.text); }
void CAdminHandler::updateLoginRecord(Request& r) { r.document = r.db.UpdateLoginRecord(r.text); }

void CAdminHandler::listLoginRecords(Request& r) {
  r.document = r.db.ListLoginRecords(r.record.size() == kHeader + 1 ? std::string() : utf8(r.text));
}

void CAdminHandler::addSignRecord(Request& r) {
  if (r.caller.roomId <= 0 || !r.caller.roomChairman)
    r.refusal = "sign-in stored by a non-chairman";
  else
    r.db.AddSignRecord(r.text, r.room);
}

void CAdminHandler::listSignRecords(Request& r) {
  if (r.caller.roomId <= 0)
    r.refusal = "sign-ins outside a room";
  else
    r.document = r.db.ListSignRecords(r.room);
}

void CAdminHandler::deleteSignRecords(Request& r) {
  if (r.caller.roomId <= 0 || !r.caller.roomChairman)
    r.refusal = "sign-ins deleted by a non-chairman";
  else
    r.db.DeleteSignRecords(r.room);
}

// ---------------------------------------------------------------------------
// Room content and notes

AdminReply CAdminHandler::HandleRoomContent(const AdminCaller& caller, std::string_view record) {
  AdminReply reply;
  if (record.size() < kHeader) return reply;
  const std::string name = GetName(headOf(record).nameA);
  if (caller.userName.empty() || utf8(name) != caller.userName) {
    log(caller, 83, "room content asked for another user's name");
    return reply;
  }
  ConfContentFields f;
  CConfContentDoc::ParseRoomNode(payload(record), f);
  ConfContentFields answer;
  answer.roomName = f.roomName;
  answer.content = f.content;
  CAdminDatabase db(m_database);
  db.ReadRoomByName(answer);
  CConfContentDoc doc;
  doc.AddRoomNode(answer);
  doc.LeaveElement();
  reply.record = documentAnswer(83, 0, doc.text(), caller, name);
  return reply;
}

void CAdminHandler::HandleRoomContentUpdate(const AdminCaller& caller, std::string_view record) {
  if (record.size() < kHeader) return;
  if (!caller.roomChairman || caller.roomId <= 0) {
    log(caller, 84, "room content changed by a non-chairman");
    return;
  }
  ConfContentFields f;
  CConfContentDoc::ParseRoomNode(payload(record), f);
  CAdminDatabase db(m_database);
  // Only the row of the chairman's own room is written.
  if (!db.UpdateRoomByName(f, caller.roomId) && !db.Refusal().empty()) log(caller, 84, db.Refusal());
}

AdminReply CAdminHandler::HandleNoteRequest(const AdminCaller& caller, std::string_view record) {
  AdminReply reply;
  if (record.size() < kHeader) return reply;
  const std::string name = GetName(headOf(record).nameA);
  NoteFields note;
  CNoteDoc::ParseNoteNode(payload(record), note);
  if (caller.userName.empty() || utf8(name) != caller.userName || note.userName != caller.userName ||
      LeadingInteger(note.roomID) != caller.roomId) {
    log(caller, 97, "note of another user or room");
    return reply;
  }
  const std::string room = std::to_string(caller.roomId);
  CAdminDatabase db(m_database);
  std::string content = note.content;
  db.LoadNote(room, caller.userName, content);
  if (content.empty()) return reply;
  CNoteDoc doc;
  doc.AddNoteNode(note.roomID, note.userName, content);
  doc.LeaveElement();
  reply.record = documentAnswer(97, 0, doc.text(), caller, name);
  return reply;
}

void CAdminHandler::HandleNoteSave(const AdminCaller& caller, std::string_view record) {
  if (record.size() < kHeader) return;
  NoteFields note;
  CNoteDoc::ParseNoteNode(payload(record), note);
  if (caller.userName.empty() || note.userName != caller.userName ||
      LeadingInteger(note.roomID) != caller.roomId) {
    log(caller, 98, "note of another user or room");
    return;
  }
  CAdminDatabase db(m_database);
  if (!db.SaveNote(std::to_string(caller.roomId), caller.userName, note.content) && !db.Refusal().empty())
    log(caller, 98, db.Refusal());
}
