// The server's handling of administration requests (control type 72), room
// content (83 read, 84 change) and notes (97 read, 98 save).
//
// How the control dispatcher calls it:
// - One CAdminHandler for the server, made with its CServerDatabase (open),
//   a log function and the password-validation switch (its write sets
//   the main frame's switch and DIZ.ini, section "DIZ", key
//   "PassWordValidate" = "1" or "0"); it is thread-safe and may be called
//   from every receive thread at once. The second channel calls the
//   CAdminDatabase operations directly.
// - For every received record of those types, fill an AdminCaller from the
//   connection's session state, never from the record: the registered user
//   (name, id, account chairman flag), the administration right the
//   handler granted on this connection so far, the session's room id and
//   whether the user holds the chairman right there now, and the peer
//   address. Then call HandleAdmin / HandleRoomContent /
//   HandleRoomContentUpdate / HandleNoteRequest / HandleNoteSave with the
//   whole received record. Take the caller under the session lock, then
//   release it before the call: the handler takes the database lock, and
//   password hashing and checks are slow on purpose (they run outside the
//   database lock).
// - Send `reply.record` on the same connection, waiting for room in the
//   send queue, when it is not empty; nothing otherwise.
// - When `reply.grant` is set, store it as the connection's right (it
//   lasts until the connection closes). Only the handler's own answers
//   grant: sub-operation 8 answered true gives the super administrator's
//   right, sub-operation 20 answered d (not 0) the manager right of d.
//
// Refusals (missing right, another user's name, a department out of
// reach, repeated wrong passwords) answer as a database failure would and
// are logged; no log line carries a password.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/records/ProtocolRecords.h"
#include "diz/database/CServerDatabase.h"
#include "diz/management/CAdminDatabase.h"
#include "sys/Mutex.h"

enum class AdminRight : uint8_t { None, DeptManager, SuperManager };

// The administration sub-operations: byte 43 of a type-72 record.
enum class AdminOp : uint8_t {
  AddUser = 0,
  DeleteUser = 1,
  UpdateUser = 2,
  ListUsers = 3,
  AddRoom = 4,
  DeleteRoom = 5,
  UpdateRoom = 6,
  ListRooms = 7,  // byte 41 set: the rooms valid today
  CheckAdminPassword = 8,
  ChangeAdminPassword = 9,
  ReadPasswordSwitch = 10,
  SetPasswordSwitch = 11,  // byte 41
  AddDept = 12,
  DeleteDept = 13,
  UpdateDept = 14,
  ListDepts = 15,
  ListUsersByDept = 16,  // name A: the department
  ListUsersByRoom = 17,  // name A: the room
  SetUserRoom = 18,      // name B: the user, name A: the room
  ChangePassword = 19,   // one's own
  FindDeptByManager = 20,
  AddLoginRecord = 21,
  DeleteLoginRecord = 22,
  UpdateLoginRecord = 23,
  ListLoginRecords = 24,  // a 77-byte record: every record
  AddSignRecord = 25,
  ListSignRecords = 26,
  DeleteSignRecords = 27,
};

struct AdminCaller {
  std::string userName;  // UTF-8, the user the control connection registered under
  long userId = 0;
  bool chairmanAccount = false;  // the account's isChairMan
  AdminRight right = AdminRight::None;
  int32_t managedDept = 0;  // with AdminRight::DeptManager
  long roomId = 0;          // the session's room
  bool roomChairman = false;
  std::string address;  // peer address, for the wrong-password delay
};

struct AdminGrant {
  AdminRight right = AdminRight::None;
  int32_t dept = 0;
  bool operator==(const AdminGrant&) const = default;
};

struct AdminReply {
  std::string record;  // the bytes to send; empty: no answer
  std::optional<AdminGrant> grant;
};

class CAdminHandler {
 public:
  using LogFn = std::function<void(const std::string& utf8)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The switch that decides whether log-ins check passwords (read by
  // sub-operation 10, written by 11, which also stores it in DIZ.ini).
  struct PasswordSwitch {
    std::function<bool()> read;
    std::function<void(bool)> write;
  };

  // The largest record the handler sends: the peers' control buffer. A
  // longer answer is not sent (and logged), never cut.
  static constexpr size_t kMaxReplyBytes = 200'000;
  // Wrong password checks from one address before answers are delayed, and
  // the longest delay.
  static constexpr int kFreeFailures = 3;
  static constexpr std::chrono::seconds kMaxDelay{60};

  CAdminHandler(CServerDatabase& database, LogFn log, PasswordSwitch passwordSwitch = {}, Clock clock = {});

  AdminReply HandleAdmin(const AdminCaller& caller, std::string_view record);
  AdminReply HandleRoomContent(const AdminCaller& caller, std::string_view record);
  void HandleRoomContentUpdate(const AdminCaller& caller, std::string_view record);
  AdminReply HandleNoteRequest(const AdminCaller& caller, std::string_view record);
  void HandleNoteSave(const AdminCaller& caller, std::string_view record);

  // The day number ListValidRooms compares with (roomdates); tests set it.
  void SetToday(std::function<int64_t()> today) { m_today = std::move(today); }

 private:
  // One type-72 request on its way through its sub-operation's handler: what
  // it asks, and what the handler found.
  struct Request {
    Request(const AdminCaller& c, std::string_view rec, const ControlPacket& h, CAdminDatabase& d,
            AdminScope s);

    const AdminCaller& caller;
    std::string_view record;
    ControlPacket head;
    std::string_view text;  // the document from byte 76
    std::string name;       // name A (GBK)
    CAdminDatabase& db;
    AdminScope scope;
    std::string room;  // the caller's room id as text
    // Results.
    std::string document;
    bool flag = false;
    std::optional<AdminGrant> grant;
    std::optional<std::string> refusal;  // refused: the answer of a failure, and this in the log
    std::optional<std::string> answer;   // an answer of its own (sub-operation 20)
  };
  // Who may ask what, and what a failure answers.
  enum class Need : uint8_t { Anyone, Manager, Super };
  enum class Answer : uint8_t { None, Document, DocumentAlways, EchoFlag, EchoValue };
  struct SubOperation {
    AdminOp op;
    Need need;
    Answer answer;
    bool ownName;  // the name field must be the caller's own user name
    void (CAdminHandler::*handler)(Request& request);
  };
  static const SubOperation kSubOperations[];
  static const SubOperation* findSubOperation(uint8_t sub);
  // The answer a failure of `op` gives, for refusals and failed operations alike.
  std::string failureAnswer(const SubOperation& op, const Request& request) const;

  // The handlers, one per sub-operation.
  void addUser(Request& r);
  void deleteUser(Request& r);
  void updateUser(Request& r);
  void listUsers(Request& r);
  void addRoom(Request& r);
  void deleteRoom(Request& r);
  void updateRoom(Request& r);
  void listRooms(Request& r);
  void checkAdminPassword(Request& r);
  void changeAdminPassword(Request& r);
  void readPasswordSwitch(Request& r);
  void setPasswordSwitch(Request& r);
  void addDept(Request& r);
  void deleteDept(Request& r);
  void updateDept(Request& r);
  void listDepts(Request& r);
  void listUsersByDept(Request& r);
  void listUsersByRoom(Request& r);
  void setUserRoom(Request& r);
  void changePassword(Request& r);
  void findDeptByManager(Request& r);
  void addLoginRecord(Request& r);
  void deleteLoginRecord(Request& r);
  void updateLoginRecord(Request& r);
  void listLoginRecords(Request& r);
  void addSignRecord(Request& r);
  void listSignRecords(Request& r);
  void deleteSignRecords(Request& r);
  // The password steps of 8, 9 and 19: false (refused) while the caller's
  // address waits out its delay; then the outcome is counted.
  bool passwordCheckAllowed(Request& r);
  void passwordOutcome(Request& r, bool checked);

  // Wrong administrator or user passwords per address: after kFreeFailures
  // failures a check waits out a doubling delay; checks asked earlier fail
  // without looking at the password.
  bool passwordCheckAllowed(const std::string& address);
  void passwordCheckResult(const std::string& address, bool matched);
  void log(const AdminCaller& caller, uint8_t sub, const std::string& what) const;
  std::string documentAnswer(uint8_t type, uint8_t sub, const std::string& utf8, const AdminCaller& caller,
                             std::string_view nameField = {}) const;

  struct Failures {
    int count = 0;
    std::chrono::steady_clock::time_point last;
  };

  CServerDatabase& m_database;
  LogFn m_log;
  PasswordSwitch m_switch;
  Clock m_clock;
  std::function<int64_t()> m_today;
  sys::Mutex m_failuresLock;
  std::map<std::string, Failures> m_failures GUARDED_BY(m_failuresLock);
};
