// The administration operations on the server's database: one object per
// request, each method one database step under the database lock, with the
// answer as a document text (empty: failure or refusal), a flag or a value.
//
// Texts in and out are UTF-8; request documents are the code page 936 text
// as it arrives. Every value from a request is bound as a parameter.
//
// Rights: `AdminScope` says for whom an operation runs. The super
// administrator's scope reaches every row; a department manager's reaches
// only the rows of its own department, never the administrator row (user
// id 1), and cannot grant the chairman flag unless its own account has it.
// The scope checks run in the same locked step as the write they guard.
//
// Passwords: stored as salted hashes (StoredPassword.h), hashed before the
// lock is taken and verified after it is released. No answer carries a
// stored password: the password attributes of answers are empty. An add or
// update with a non-empty password stores a new hash; an update with an
// empty one keeps the stored password.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/xmldocs/CConfContentDoc.h"
#include "common/xmldocs/CConferenceManagerDoc.h"
#include "diz/database/CServerDatabase.h"

struct AdminScope {
  static constexpr int32_t kAllDepartments = -1;
  int32_t dept = kAllDepartments;
  bool mayGrantChairman = true;
  bool all() const { return dept == kAllDepartments; }
  static AdminScope Super() { return {}; }
  static AdminScope Department(int32_t d, bool chairman) { return {d, chairman}; }
};

class CAdminDatabase {
 public:
  static constexpr long kAdministratorId = 1;
  // The refusal of a password change whose old password is wrong.
  static constexpr const char* kWrongOldPassword = "wrong old password";

  explicit CAdminDatabase(CServerDatabase& database) : m_database(database) {}

  bool DatabaseOpen() const { return m_database.IsDatabaseOpen(); }

  // Rooms.
  std::string AddRoom(std::string_view xml, const AdminScope& scope);
  std::string UpdateRoom(std::string_view xml, const AdminScope& scope);
  bool DeleteRoom(std::string_view idText, const AdminScope& scope);
  // Every room of the scope; with `validOnly` those valid on `today`
  // (roomdates day number).
  std::string ListRooms(const AdminScope& scope, bool validOnly, int64_t today);

  // Departments (the super administrator's; the list also a manager's).
  std::string AddDept(std::string_view xml);
  std::string UpdateDept(std::string_view xml);
  bool DeleteDept(std::string_view idText);
  std::string ListDepts(const AdminScope& scope);

  // Users.
  std::string AddUser(std::string_view xml, const AdminScope& scope);
  std::string UpdateUser(std::string_view xml, const AdminScope& scope);
  bool DeleteUser(std::string_view idText, const AdminScope& scope);
  std::string ListUsers(const AdminScope& scope);
  std::string ListUsersByDept(int32_t dept, const AdminScope& scope);
  std::string ListUsersByRoom(int32_t room, const AdminScope& scope);
  bool SetUserRoom(int32_t userId, int32_t roomId, const AdminScope& scope);
  // The second channel's room membership: binds every row of that name.
  bool SetUserRoomByName(std::string_view roomIdText, std::string_view userName);
  std::string ListRoomUsers(std::string_view roomIdText);

  // Passwords and managers.
  bool CheckAdminPassword(const std::string& typed);
  bool ChangeAdminPassword(std::string_view xml) { return ChangePassword(xml, kAdministratorId); }
  bool ChangePassword(std::string_view xml, long userId);
  int32_t FindDeptByManager(std::string_view userName);

  // Log-in records.
  std::string AddLoginRecord(std::string_view xml);
  std::string UpdateLoginRecord(std::string_view xml);
  bool DeleteLoginRecord(std::string_view idText);
  std::string ListLoginRecords(std::string_view search);

  // Sign-ins of a room. AddSignRecord stores the document's sign-in under
  // `roomIdText` and returns the new key as text (empty on failure).
  std::string AddSignRecord(std::string_view xml, std::string_view roomIdText);
  std::string ListSignRecords(std::string_view roomIdText);
  bool DeleteSignRecords(std::string_view roomIdText);

  // The second channel's file offers: one row per room, user and file.
  bool AddFileShare(std::string_view roomIdText, std::string_view userName, std::string_view fileName);

  // Room content. ReadRoomByName fills the fields from the row of that name
  // (the last one read), without its password; false when none was read.
  // UpdateRoomByName writes the row of that name and id; an empty password
  // keeps the stored one.
  bool ReadRoomByName(ConfContentFields& fields);
  bool UpdateRoomByName(const ConfContentFields& fields, long roomId);

  // Notes, one per room and user, stored as Base64.
  bool LoadNote(std::string_view roomIdText, std::string_view userName, std::string& content);
  bool SaveNote(std::string_view roomIdText, std::string_view userName, std::string_view content);

  // --- The same operations on records, for the server's own pages: one
  // statement each with the documents' forms above (which parse the
  // request and call these). Texts are UTF-8; nullopt when the step failed
  // or was refused. Lists of users never hold the administrator row.
  std::optional<RoomRecord> AddRoom(RoomRecord room, const AdminScope& scope);
  std::optional<RoomRecord> UpdateRoom(RoomRecord room, const AdminScope& scope);
  std::optional<std::vector<RoomRecord>> Rooms(const AdminScope& scope, bool validOnly, int64_t today);
  std::optional<DeptRecord> AddDept(DeptRecord dept);
  std::optional<DeptRecord> UpdateDept(DeptRecord dept);
  std::optional<std::vector<DeptRecord>> Depts(const AdminScope& scope);
  std::optional<UserRecord> AddUser(UserRecord user, const AdminScope& scope);
  std::optional<UserRecord> UpdateUser(UserRecord user, const AdminScope& scope);
  std::optional<std::vector<UserRecord>> Users(const AdminScope& scope);
  // Department 0: every user of the scope.
  std::optional<std::vector<UserRecord>> UsersOfDept(int32_t dept, const AdminScope& scope);
  std::optional<std::vector<UserRecord>> UsersOfRoom(int32_t room, const AdminScope& scope);
  bool ChangePassword(const PasswordChangeRecord& change, long userId);
  // The add buttons' checks: whether a row has that name, in any letter
  // case; nullopt when the check could not run.
  std::optional<bool> RoomNameTaken(std::string_view name);
  std::optional<bool> DeptNameTaken(std::string_view name);
  std::optional<bool> UserNameTaken(std::string_view name);

  // Why the last operation refused (empty when it did not), for the log.
  const std::string& Refusal() const { return m_refusal; }

 private:
  // The empty answer of any operation: an empty text, nullopt, false (and
  // never an engaged optional of an empty record).
  struct Refused {
    operator std::string() const { return {}; }
    operator bool() const { return false; }
    template <class T>
    operator std::optional<T>() const {
      return std::nullopt;
    }
  };
  Refused refuse(const char* why);
  bool refuseFlag(const char* why);
  // One statement under the database lock.
  bool execute(const std::string& sql, const std::vector<AdoValue>& params);
  std::optional<std::vector<UserRecord>> userRows(const std::string& where,
                                                  const std::vector<AdoValue>& params);
  std::string listUsers(const std::string& where, const std::vector<AdoValue>& params);
  std::optional<bool> nameTaken(const char* sql, std::string_view name);
  static std::string roomAnswer(const std::optional<RoomRecord>& room);
  static std::string deptAnswer(const std::optional<DeptRecord>& dept);
  static std::string userAnswer(const std::optional<UserRecord>& user);

  CServerDatabase& m_database;
  std::string m_refusal;
};
