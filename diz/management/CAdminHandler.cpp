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
constexpr size_t kNameAt = 8, kNameBytes = 30, kTextAt = 44, kFlagAt = 41, kSubAt = 43, kValueAt = 4;
constexpr size_t kMaxTrackedAddresses = 4096;
constexpr auto kForgetFailuresAfter = std::chrono::minutes(15);

// Who may ask what, and what a failure answers.
enum class Need : uint8_t { Anyone, Manager, Super };
enum class Answer : uint8_t { None, Document, DocumentAlways, EchoFlag, EchoValue };
struct SubOperation {
  Need need;
  Answer answer;
  bool ownName;  // the name field must be the caller's own user name
};
constexpr std::array<SubOperation, 28> kSubOperations = {{
    {Need::Manager, Answer::Document, false},      // 0 add user
    {Need::Manager, Answer::None, false},          // 1 delete user
    {Need::Manager, Answer::Document, false},      // 2 update user
    {Need::Manager, Answer::Document, false},      // 3 list users
    {Need::Manager, Answer::Document, false},      // 4 add room
    {Need::Manager, Answer::None, false},          // 5 delete room
    {Need::Manager, Answer::Document, false},      // 6 update room
    {Need::Manager, Answer::Document, false},      // 7 list rooms
    {Need::Anyone, Answer::EchoFlag, false},       // 8 check the administrator password
    {Need::Super, Answer::EchoFlag, false},        // 9 change the administrator password
    {Need::Anyone, Answer::EchoFlag, false},       // 10 read the password switch
    {Need::Super, Answer::None, false},            // 11 set the password switch
    {Need::Super, Answer::Document, false},        // 12 add department
    {Need::Super, Answer::None, false},            // 13 delete department
    {Need::Super, Answer::Document, false},        // 14 update department
    {Need::Manager, Answer::Document, false},      // 15 list departments
    {Need::Manager, Answer::Document, false},      // 16 users of a department
    {Need::Manager, Answer::Document, false},      // 17 users of a room
    {Need::Manager, Answer::None, false},          // 18 bind a user to a room
    {Need::Anyone, Answer::EchoFlag, true},        // 19 change one's own password
    {Need::Anyone, Answer::EchoValue, true},       // 20 department one manages
    {Need::Super, Answer::DocumentAlways, false},  // 21 add log-in record
    {Need::Super, Answer::None, false},            // 22 delete log-in record
    {Need::Super, Answer::DocumentAlways, false},  // 23 update log-in record
    {Need::Super, Answer::DocumentAlways, false},  // 24 list log-in records
    {Need::Anyone, Answer::None, false},           // 25 add sign-in (the session's room)
    {Need::Anyone, Answer::Document, false},       // 26 sign-ins of the session's room
    {Need::Anyone, Answer::None, false},           // 27 delete them (the room's chairman)
}};

bool hasRight(const AdminCaller& caller, Need need) {
  switch (need) {
    case Need::Anyone:
      return true;
    case Need::Manager:
      return caller.right == AdminRight::SuperManager ||
             (caller.right == AdminRight::DeptManager && caller.managedDept != 0);
    case Need::Super:
      return caller.right == AdminRight::SuperManager;
  }
  return false;
}

AdminScope scopeOf(const AdminCaller& caller) {
  if (caller.right == AdminRight::SuperManager) return AdminScope::Super();
  return AdminScope::Department(caller.managedDept, caller.chairmanAccount);
}

// A text field of the record up to its first zero within its bytes.
std::string fieldText(std::string_view record, size_t at, size_t width) {
  if (record.size() <= at) return {};
  std::string_view f = record.substr(at, std::min(width, record.size() - at));
  return std::string(f.substr(0, f.find('\0')));
}

// The text from byte 76 to the end of the record or its first zero.
std::string_view payload(std::string_view record) {
  if (record.size() <= kHeader) return {};
  std::string_view p = record.substr(kHeader);
  return p.substr(0, p.find('\0'));
}

std::string utf8(std::string_view gbk) { return CZqKernel_String::Ansi2UTF8(gbk); }

std::string echo(std::string_view record, bool flag) {
  std::string out(record);
  out[kFlagAt] = flag ? 1 : 0;
  return out;
}

std::string echoValue(std::string_view record, int32_t value) {
  std::string out(record);
  std::memcpy(out.data() + kValueAt, &value, sizeof value);
  return out;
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
  std::lock_guard lock(m_failuresLock);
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
  std::lock_guard lock(m_failuresLock);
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

AdminReply CAdminHandler::HandleAdmin(const AdminCaller& caller, std::string_view record) {
  AdminReply reply;
  if (record.size() < kHeader) return reply;
  const uint8_t sub = static_cast<uint8_t>(record[kSubAt]);
  if (sub >= kSubOperations.size()) return reply;
  const SubOperation& op = kSubOperations[sub];

  // The answer a failure gives, for refusals and failed operations alike.
  const auto failure = [&]() -> std::string {
    switch (op.answer) {
      case Answer::DocumentAlways:
        return documentAnswer(72, sub, {}, caller);
      case Answer::EchoFlag:
        return echo(record, false);
      case Answer::EchoValue:
        return echoValue(record, 0);
      default:
        return {};
    }
  };
  const auto refused = [&](const std::string& why) {
    log(caller, sub, why);
    reply.record = failure();
    return reply;
  };
  if (!hasRight(caller, op.need)) return refused("without the right");
  const std::string name = fieldText(record, kNameAt, kNameBytes);
  if (op.ownName && (caller.userName.empty() || utf8(name) != caller.userName))
    return refused("for another user's name");

  CAdminDatabase db(m_database);
  const AdminScope scope = scopeOf(caller);
  const std::string_view text = payload(record);
  const std::string room = std::to_string(caller.roomId);
  std::string document;
  bool flag = false;
  switch (sub) {
    case 0:
      document = db.AddUser(text, scope);
      break;
    case 1:
      db.DeleteUser(text, scope);
      break;
    case 2:
      document = db.UpdateUser(text, scope);
      break;
    case 3:
      document = db.ListUsers(scope);
      break;
    case 4:
      document = db.AddRoom(text, scope);
      break;
    case 5:
      db.DeleteRoom(text, scope);
      break;
    case 6:
      document = db.UpdateRoom(text, scope);
      break;
    case 7:
      document = db.ListRooms(scope, record[kFlagAt] != 0, m_today());
      break;
    case 8:
    case 9:
    case 19: {
      if (!passwordCheckAllowed(caller.address)) return refused("wrong passwords from this address, delayed");
      bool checked = true;
      if (sub == 8) {
        flag = db.CheckAdminPassword(utf8(text));
      } else {
        flag = sub == 9 ? db.ChangeAdminPassword(text) : db.ChangePassword(text, caller.userId);
        checked = flag || db.Refusal() == CAdminDatabase::kWrongOldPassword;
      }
      if (checked) passwordCheckResult(caller.address, flag);
      if (!flag) {
        log(caller, sub, sub == 8 ? "wrong administrator password" : "password not changed");
      } else if (sub == 8) {
        reply.grant = AdminGrant{AdminRight::SuperManager, 0};
      }
      break;
    }
    case 10:
      flag = m_switch.read && m_switch.read();
      break;
    case 11:
      if (m_switch.write) m_switch.write(record[kFlagAt] != 0);
      break;
    case 12:
      document = db.AddDept(text);
      break;
    case 13:
      db.DeleteDept(text);
      break;
    case 14:
      document = db.UpdateDept(text);
      break;
    case 15:
      document = db.ListDepts(scope);
      break;
    case 16:
      document = db.ListUsersByDept(LeadingInteger(name), scope);
      break;
    case 17:
      document = db.ListUsersByRoom(LeadingInteger(name), scope);
      break;
    case 18:
      db.SetUserRoom(LeadingInteger(fieldText(record, kTextAt, kNameBytes)), LeadingInteger(name), scope);
      break;
    case 20: {
      const int32_t dept = db.FindDeptByManager(caller.userName);
      // The manager right never replaces the super administrator's.
      if (dept != 0 && caller.right != AdminRight::SuperManager)
        reply.grant = AdminGrant{AdminRight::DeptManager, dept};
      reply.record = echoValue(record, dept);
      return reply;
    }
    case 21:
      document = db.AddLoginRecord(text);
      break;
    case 22:
      db.DeleteLoginRecord(text);
      break;
    case 23:
      document = db.UpdateLoginRecord(text);
      break;
    case 24:
      document = db.ListLoginRecords(record.size() == kHeader + 1 ? std::string() : utf8(text));
      break;
    case 25:
      if (caller.roomId <= 0) return refused("sign-in outside a room");
      db.AddSignRecord(text, room);
      break;
    case 26:
      if (caller.roomId <= 0) return refused("sign-ins outside a room");
      document = db.ListSignRecords(room);
      break;
    case 27:
      if (caller.roomId <= 0 || !caller.roomChairman) return refused("sign-ins deleted by a non-chairman");
      db.DeleteSignRecords(room);
      break;
  }
  if (!db.Refusal().empty() && op.answer != Answer::EchoFlag) log(caller, sub, db.Refusal());

  switch (op.answer) {
    case Answer::None:
      break;
    case Answer::Document:
      if (!document.empty()) reply.record = documentAnswer(72, sub, document, caller);
      break;
    case Answer::DocumentAlways:
      reply.record = documentAnswer(72, sub, document, caller);
      if (reply.record.empty()) reply.record = documentAnswer(72, sub, {}, caller);
      break;
    case Answer::EchoFlag:
      reply.record = echo(record, flag);
      break;
    case Answer::EchoValue:
      break;  // only 20, answered above
  }
  return reply;
}

// ---------------------------------------------------------------------------
// Room content and notes

AdminReply CAdminHandler::HandleRoomContent(const AdminCaller& caller, std::string_view record) {
  AdminReply reply;
  if (record.size() < kHeader) return reply;
  const std::string name = fieldText(record, kNameAt, kNameBytes);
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
  const std::string name = fieldText(record, kNameAt, kNameBytes);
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
