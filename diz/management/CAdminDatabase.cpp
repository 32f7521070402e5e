#include "diz/management/CAdminDatabase.h"

#include <mutex>
#include <vector>

#include "common/xmldocs/CConferenceManagerDoc.h"
#include "common/xmldocs/CSignDoc.h"
#include "common/xmldocs/CXmlMessageDoc.h"
#include "db/Value.h"
#include "diz/database/RowReaders.h"
#include "diz/database/StoreTransaction.h"
#include "diz/database/StoredPassword.h"
#include "diz/management/CServerMessageDocs.h"
#include "diz/rooms/RoomDates.h"
#include "kernel/CZqKernel_String.h"

namespace {

std::string field(const CAdoRecordSet& rs, const char* name) { return rows::Text(rs, name); }

AdoValue text(std::string_view s) { return AdoValue::Text(std::string(s)); }
AdoValue number(std::string_view s) { return AdoValue::I4(LeadingInteger(s)); }
AdoValue chairmanFlag(std::string_view s) { return AdoValue::I4(s == "1" ? 1 : 0); }

// NULL for an empty text, else the date; false for a text that is no date.
bool dateOrNull(std::string_view s, AdoValue& out) {
  if (s.empty()) {
    out = AdoValue::Null();
    return true;
  }
  double d = 0;
  if (!db::ParseDateText(s, &d)) return false;
  out = AdoValue::Date(d);
  return true;
}

// The stored form of a password from a request; empty stays empty.
std::string storedForm(const std::string& password) {
  return password.empty() ? std::string() : HashStoredPassword(password);
}

// The first record of a request document; false when it has none.
template <class R>
bool firstOf(std::string_view xml, R& out, void (*parse)(std::string_view, std::vector<R>&, int32_t)) {
  std::vector<R> list;
  parse(xml, list, CConferenceManagerDoc::kNoFilter);
  if (list.empty()) return false;
  out = std::move(list.front());
  return true;
}
template <class R>
bool firstOf(std::string_view xml, R& out, void (*parse)(std::string_view, std::vector<R>&)) {
  std::vector<R> list;
  parse(xml, list);
  if (list.empty()) return false;
  out = std::move(list.front());
  return true;
}

using Access = CServerDatabase::Access;

bool insertWithKey(CAdoConnection& db, const std::string& sql, const std::vector<AdoValue>& params,
                   const char* key, long& id) {
  const auto made = InsertWithKey(db, sql, params, key);
  if (made) id = *made;
  return made.has_value();
}

bool exists(CAdoConnection& db, const std::string& sql, const std::vector<AdoValue>& params, bool& found) {
  CAdoRecordSet rs(&db);
  if (!rs.Open(sql, params)) return false;
  found = !rs.IsEOF();
  return true;
}

// An answer document holding one element.
template <class Add>
std::string oneElement(Add add) {
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  add(doc);
  doc.LeaveElement();
  return doc.text();
}

std::string idText(long id) { return std::to_string(id); }

constexpr const char* kUserColumns = "userID, username, isChairMan, deptID, phone";
constexpr const char* kRoomColumns =
    "roomID, roomname, ispw, type, limitVideo, limitFile, beginTime, endTime, attendnum, roomDeptID, "
    "roomDeptShow, postUsername";

}  // namespace

CAdminDatabase::Refused CAdminDatabase::refuse(const char* why) {
  m_refusal = why;
  return {};
}

bool CAdminDatabase::refuseFlag(const char* why) {
  m_refusal = why;
  return false;
}

bool CAdminDatabase::execute(const std::string& sql, const std::vector<AdoValue>& params) {
  Access db(m_database);
  return db && db->Execute(sql, params) != nullptr;
}

// ---------------------------------------------------------------------------
// Rooms

std::string CAdminDatabase::AddRoom(std::string_view xml, const AdminScope& scope) {
  RoomRecord r;
  if (!firstOf(xml, r, &CConferenceManagerDoc::ParseConfManagerMessages))
    return refuse("no room in the request");
  return roomAnswer(AddRoom(r, scope));
}

std::string CAdminDatabase::roomAnswer(const std::optional<RoomRecord>& r) {
  if (!r) return {};
  return oneElement([&](CConferenceManagerDoc& doc) { doc.AddConfManagerMessage(*r); });
}

std::optional<RoomRecord> CAdminDatabase::AddRoom(RoomRecord r, const AdminScope& scope) {
  if (!scope.all() && LeadingInteger(r.roomDeptID) != scope.dept) return refuse("room of another department");
  AdoValue begin, end;
  if (!dateOrNull(r.beginTime, begin) || !dateOrNull(r.endTime, end)) return refuse("room date is no date");
  const std::string pw = storedForm(r.roomPW);
  Access db(m_database);
  if (!db) return {};
  long id = 0;
  if (!insertWithKey(
          *db,
          "INSERT INTO t_userroom (roomname, ispw, roompw, type, limitVideo, limitFile, beginTime, "
          "endTime, attendnum, roomDeptID, roomDeptShow, postUsername, onlineNum) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
          {text(r.roomName), text(r.isPW), text(pw), number(r.type), number(r.limitVideo),
           number(r.limitFile), begin, end, number(r.attendNum), number(r.roomDeptID), number(r.roomDeptShow),
           text(r.postUserName)},
          "roomID", id))
    return std::nullopt;
  r.roomID = idText(id);
  r.count = "100";
  r.roomPW.clear();
  return r;
}

std::string CAdminDatabase::UpdateRoom(std::string_view xml, const AdminScope& scope) {
  RoomRecord r;
  if (!firstOf(xml, r, &CConferenceManagerDoc::ParseConfManagerMessages))
    return refuse("no room in the request");
  return roomAnswer(UpdateRoom(r, scope));
}

std::optional<RoomRecord> CAdminDatabase::UpdateRoom(RoomRecord r, const AdminScope& scope) {
  const int32_t id = LeadingInteger(r.roomID);
  if (!scope.all() && LeadingInteger(r.roomDeptID) != scope.dept) return refuse("room of another department");
  AdoValue begin, end;
  if (!dateOrNull(r.beginTime, begin) || !dateOrNull(r.endTime, end)) return refuse("room date is no date");
  const std::string pw = storedForm(r.roomPW);
  Access db(m_database);
  if (!db) return {};
  if (!scope.all()) {
    bool found = false;
    if (!exists(*db, "SELECT roomID FROM t_userroom WHERE roomID = ? AND roomDeptID = ?",
                {AdoValue::I4(id), AdoValue::I4(scope.dept)}, found))
      return {};
    if (!found) return refuse("room of another department");
  }
  std::vector<AdoValue> params = {text(r.roomName),
                                  number(r.type),
                                  number(r.limitVideo),
                                  number(r.limitFile),
                                  begin,
                                  end,
                                  number(r.attendNum),
                                  number(r.roomDeptID),
                                  number(r.roomDeptShow),
                                  text(r.postUserName),
                                  text(r.isPW)};
  std::string sql =
      "UPDATE t_userroom SET roomname = ?, type = ?, limitVideo = ?, limitFile = ?, beginTime = ?, endTime = "
      "?, "
      "attendnum = ?, roomDeptID = ?, roomDeptShow = ?, postUsername = ?, ispw = ?";
  if (!pw.empty()) {
    sql += ", roompw = ?";
    params.push_back(text(pw));
  }
  sql += " WHERE roomID = ?";
  params.push_back(AdoValue::I4(id));
  if (!db->Execute(sql, params)) return std::nullopt;
  r.roomID = idText(id);
  r.count = "100";
  r.roomPW.clear();
  return r;
}

bool CAdminDatabase::DeleteRoom(std::string_view idText, const AdminScope& scope) {
  if (scope.all()) return execute("DELETE FROM t_userroom WHERE roomID = ?", {number(idText)});
  return execute("DELETE FROM t_userroom WHERE roomID = ? AND roomDeptID = ?",
                 {number(idText), AdoValue::I4(scope.dept)});
}

std::string CAdminDatabase::ListRooms(const AdminScope& scope, bool validOnly, int64_t today) {
  const auto rooms = Rooms(scope, validOnly, today);
  if (!rooms) return {};
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  for (const RoomRecord& r : *rooms) {
    doc.AddConfManagerMessage(r);
    doc.LeaveElement();
  }
  return doc.text();
}

std::optional<std::vector<RoomRecord>> CAdminDatabase::Rooms(const AdminScope& scope, bool validOnly,
                                                             int64_t today) {
  Access db(m_database);
  if (!db) return std::nullopt;
  CAdoRecordSet rs(db.get());
  const std::string select = std::string("SELECT ") + kRoomColumns + " FROM t_userroom";
  const bool opened =
      scope.all() ? rs.Open(select + " ORDER BY roomID", {})
                  : rs.Open(select + " WHERE roomDeptID = ? ORDER BY roomID", {AdoValue::I4(scope.dept)});
  if (!opened) return std::nullopt;
  std::vector<RoomRecord> rooms;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    RoomRecord r;
    r.roomID = field(rs, "roomID");
    r.roomName = field(rs, "roomname");
    r.count = "-1";
    r.isPW = field(rs, "ispw");
    r.type = field(rs, "type");
    r.limitVideo = field(rs, "limitVideo");
    r.limitFile = field(rs, "limitFile");
    r.beginTime = field(rs, "beginTime");
    r.endTime = field(rs, "endTime");
    r.attendNum = field(rs, "attendnum");
    r.roomDeptID = field(rs, "roomDeptID");
    r.roomDeptShow = field(rs, "roomDeptShow");
    r.postUserName = field(rs, "postUsername");
    if (validOnly && !roomdates::IsRoomTimeValid(r.beginTime, r.endTime, today)) continue;
    rooms.push_back(std::move(r));
  }
  return rooms;
}

std::optional<bool> CAdminDatabase::RoomNameTaken(std::string_view name) {
  return nameTaken("SELECT roomID FROM t_userroom WHERE roomname = ?", name);
}

std::optional<bool> CAdminDatabase::nameTaken(const char* sql, std::string_view name) {
  Access db(m_database);
  if (!db) return std::nullopt;
  bool found = false;
  if (!exists(*db, sql, {text(name)}, found)) return std::nullopt;
  return found;
}

// ---------------------------------------------------------------------------
// Departments

std::string CAdminDatabase::AddDept(std::string_view xml) {
  DeptRecord d;
  if (!firstOf(xml, d, &CConferenceManagerDoc::ParseDeptManagerMessages))
    return refuse("no department in the request");
  return deptAnswer(AddDept(d));
}

std::string CAdminDatabase::deptAnswer(const std::optional<DeptRecord>& d) {
  if (!d) return {};
  return oneElement([&](CConferenceManagerDoc& doc) {
    doc.AddDeptManagerMessage(d->deptID, d->deptName, d->deptManager, d->deptPhone);
  });
}

std::optional<DeptRecord> CAdminDatabase::AddDept(DeptRecord d) {
  Access db(m_database);
  if (!db) return std::nullopt;
  long id = 0;
  if (!insertWithKey(*db,
                     "INSERT INTO t_departmentmanager (dept_name, dept_manager, dept_phone) VALUES (?, ?, ?)",
                     {text(d.deptName), text(d.deptManager), text(d.deptPhone)}, "dept_ID", id))
    return std::nullopt;
  d.deptID = idText(id);
  return d;
}

std::string CAdminDatabase::UpdateDept(std::string_view xml) {
  DeptRecord d;
  if (!firstOf(xml, d, &CConferenceManagerDoc::ParseDeptManagerMessages))
    return refuse("no department in the request");
  return deptAnswer(UpdateDept(d));
}

std::optional<DeptRecord> CAdminDatabase::UpdateDept(DeptRecord d) {
  const int32_t id = LeadingInteger(d.deptID);
  if (!execute(
          "UPDATE t_departmentmanager SET dept_name = ?, dept_manager = ?, dept_phone = ? WHERE dept_ID = ?",
          {text(d.deptName), text(d.deptManager), text(d.deptPhone), AdoValue::I4(id)}))
    return std::nullopt;
  d.deptID = idText(id);
  return d;
}

std::optional<bool> CAdminDatabase::DeptNameTaken(std::string_view name) {
  return nameTaken("SELECT dept_ID FROM t_departmentmanager WHERE dept_name = ?", name);
}

bool CAdminDatabase::DeleteDept(std::string_view idText) {
  return execute("DELETE FROM t_departmentmanager WHERE dept_ID = ?", {number(idText)});
}

std::string CAdminDatabase::ListDepts(const AdminScope& scope) {
  const auto depts = Depts(scope);
  if (!depts) return {};
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  for (const DeptRecord& d : *depts) {
    doc.AddDeptManagerMessage(d.deptID, d.deptName, d.deptManager, d.deptPhone);
    doc.LeaveElement();
  }
  return doc.text();
}

std::optional<std::vector<DeptRecord>> CAdminDatabase::Depts(const AdminScope& scope) {
  Access db(m_database);
  if (!db) return std::nullopt;
  CAdoRecordSet rs(db.get());
  const char* select = "SELECT dept_ID, dept_name, dept_manager, dept_phone FROM t_departmentmanager";
  const bool opened = scope.all() ? rs.Open(std::string(select) + " ORDER BY dept_ID", {})
                                  : rs.Open(std::string(select) + " WHERE dept_ID = ? ORDER BY dept_ID",
                                            {AdoValue::I4(scope.dept)});
  if (!opened) return std::nullopt;
  std::vector<DeptRecord> depts;
  for (; !rs.IsEOF(); rs.MoveNext())
    depts.push_back(
        {field(rs, "dept_ID"), field(rs, "dept_name"), field(rs, "dept_manager"), field(rs, "dept_phone")});
  return depts;
}

// ---------------------------------------------------------------------------
// Users

std::string CAdminDatabase::AddUser(std::string_view xml, const AdminScope& scope) {
  UserRecord u;
  if (!firstOf(xml, u, &CConferenceManagerDoc::ParseUserManagerMessages))
    return refuse("no user in the request");
  return userAnswer(AddUser(u, scope));
}

std::string CAdminDatabase::userAnswer(const std::optional<UserRecord>& u) {
  if (!u) return {};
  return oneElement([&](CConferenceManagerDoc& doc) { doc.AddUserManagerMessage(*u); });
}

std::optional<UserRecord> CAdminDatabase::AddUser(UserRecord u, const AdminScope& scope) {
  if (u.userName.empty()) return refuse("user without a name");
  if (!scope.all() && LeadingInteger(u.deptID) != scope.dept) return refuse("user of another department");
  if (!scope.mayGrantChairman && u.isChairMan == "1") return refuse("chairman flag above the manager's own");
  const std::string pw = storedForm(u.password);
  Access db(m_database);
  if (!db) return {};
  bool taken = true;
  if (!exists(*db, "SELECT userID FROM t_usermanager WHERE username = ?", {text(u.userName)}, taken))
    return {};
  if (taken) return refuse("user name taken");
  if (!scope.all()) {
    // A manager's new user must not inherit another department's manager right.
    if (!exists(*db, "SELECT dept_ID FROM t_departmentmanager WHERE dept_manager = ? AND dept_ID <> ?",
                {text(u.userName), AdoValue::I4(scope.dept)}, taken))
      return {};
    if (taken) return refuse("name of another department's manager");
  }
  long id = 0;
  if (!insertWithKey(
          *db,
          "INSERT INTO t_usermanager (username, userpw, isChairMan, deptID, phone, roomID) "
          "VALUES (?, ?, ?, ?, ?, 0)",
          {text(u.userName), text(pw), chairmanFlag(u.isChairMan), number(u.deptID), text(u.phone)}, "userID",
          id))
    return {};
  u.userID = idText(id);
  u.password.clear();
  return u;
}

std::string CAdminDatabase::UpdateUser(std::string_view xml, const AdminScope& scope) {
  UserRecord u;
  if (!firstOf(xml, u, &CConferenceManagerDoc::ParseUserManagerMessages))
    return refuse("no user in the request");
  return userAnswer(UpdateUser(u, scope));
}

std::optional<UserRecord> CAdminDatabase::UpdateUser(UserRecord u, const AdminScope& scope) {
  if (u.userName.empty()) return refuse("user without a name");
  const int32_t id = LeadingInteger(u.userID);
  if (!scope.all()) {
    if (id == kAdministratorId) return refuse("the administrator row");
    if (LeadingInteger(u.deptID) != scope.dept) return refuse("user of another department");
    if (!scope.mayGrantChairman && u.isChairMan == "1")
      return refuse("chairman flag above the manager's own");
  }
  const std::string pw = storedForm(u.password);
  Access db(m_database);
  if (!db) return {};
  bool found = false;
  if (!scope.all()) {
    CAdoRecordSet rs(db.get());
    if (!rs.Open("SELECT username, isChairMan FROM t_usermanager WHERE userID = ? AND deptID = ?",
                 {AdoValue::I4(id), AdoValue::I4(scope.dept)}))
      return {};
    if (rs.IsEOF()) return refuse("user of another department");
    const bool sameName = field(rs, "username") == u.userName;
    // A chairman flag the row has already may stay.
    if (!scope.mayGrantChairman && u.isChairMan == "1" && field(rs, "isChairMan") != "1")
      return refuse("chairman flag above the manager's own");
    if (!sameName) {
      if (!exists(*db, "SELECT dept_ID FROM t_departmentmanager WHERE dept_manager = ? AND dept_ID <> ?",
                  {text(u.userName), AdoValue::I4(scope.dept)}, found))
        return {};
      if (found) return refuse("name of another department's manager");
    }
  }
  if (!exists(*db, "SELECT userID FROM t_usermanager WHERE username = ? AND userID <> ?",
              {text(u.userName), AdoValue::I4(id)}, found))
    return {};
  if (found) return refuse("user name taken");
  std::vector<AdoValue> params = {text(u.userName), chairmanFlag(u.isChairMan), number(u.deptID),
                                  text(u.phone)};
  std::string sql = "UPDATE t_usermanager SET username = ?, isChairMan = ?, deptID = ?, phone = ?";
  if (!pw.empty()) {
    sql += ", userpw = ?";
    params.push_back(text(pw));
  }
  sql += " WHERE userID = ?";
  params.push_back(AdoValue::I4(id));
  if (!db->Execute(sql, params)) return {};
  u.userID = idText(id);
  u.password.clear();
  return u;
}

bool CAdminDatabase::DeleteUser(std::string_view idText, const AdminScope& scope) {
  const int32_t id = LeadingInteger(idText);
  if (id == kAdministratorId) return refuseFlag("the administrator row");
  if (scope.all()) return execute("DELETE FROM t_usermanager WHERE userID = ?", {AdoValue::I4(id)});
  return execute("DELETE FROM t_usermanager WHERE userID = ? AND deptID = ?",
                 {AdoValue::I4(id), AdoValue::I4(scope.dept)});
}

std::optional<std::vector<UserRecord>> CAdminDatabase::userRows(const std::string& where,
                                                                const std::vector<AdoValue>& params) {
  Access db(m_database);
  if (!db) return std::nullopt;
  CAdoRecordSet rs(db.get());
  if (!rs.Open(std::string("SELECT ") + kUserColumns + " FROM t_usermanager" + where + " ORDER BY userID",
               params))
    return std::nullopt;
  std::vector<UserRecord> users;
  // The stored password never leaves the server.
  for (; !rs.IsEOF(); rs.MoveNext())
    users.push_back({field(rs, "userID"), field(rs, "username"), "", field(rs, "isChairMan"),
                     field(rs, "deptID"), field(rs, "phone")});
  return users;
}

std::string CAdminDatabase::listUsers(const std::string& where, const std::vector<AdoValue>& params) {
  const auto users = userRows(where, params);
  if (!users) return {};
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  for (const UserRecord& u : *users) {
    doc.AddUserManagerMessage(u);
    doc.LeaveElement();
  }
  return doc.text();
}

std::optional<std::vector<UserRecord>> CAdminDatabase::Users(const AdminScope& scope) {
  if (scope.all()) return userRows(" WHERE userID <> ?", {AdoValue::I4(kAdministratorId)});
  return userRows(" WHERE userID <> ? AND deptID = ?",
                  {AdoValue::I4(kAdministratorId), AdoValue::I4(scope.dept)});
}

std::optional<std::vector<UserRecord>> CAdminDatabase::UsersOfDept(int32_t dept, const AdminScope& scope) {
  if (dept == 0) return Users(scope);
  if (!scope.all() && dept != scope.dept) return std::nullopt;
  return userRows(" WHERE userID <> ? AND deptID = ?", {AdoValue::I4(kAdministratorId), AdoValue::I4(dept)});
}

std::optional<std::vector<UserRecord>> CAdminDatabase::UsersOfRoom(int32_t room, const AdminScope& scope) {
  if (scope.all())
    return userRows(" WHERE userID <> ? AND roomID = ?",
                    {AdoValue::I4(kAdministratorId), AdoValue::I4(room)});
  return userRows(" WHERE roomID = ? AND deptID = ? AND userID <> ?",
                  {AdoValue::I4(room), AdoValue::I4(scope.dept), AdoValue::I4(kAdministratorId)});
}

std::optional<bool> CAdminDatabase::UserNameTaken(std::string_view name) {
  return nameTaken("SELECT userID FROM t_usermanager WHERE username = ?", name);
}

std::string CAdminDatabase::ListUsers(const AdminScope& scope) {
  if (scope.all()) return listUsers(" WHERE userID <> ?", {AdoValue::I4(kAdministratorId)});
  return listUsers(" WHERE userID <> ? AND deptID = ?",
                   {AdoValue::I4(kAdministratorId), AdoValue::I4(scope.dept)});
}

std::string CAdminDatabase::ListUsersByDept(int32_t dept, const AdminScope& scope) {
  if (scope.all())
    return dept == 0 ? listUsers("", {}) : listUsers(" WHERE deptID = ?", {AdoValue::I4(dept)});
  // A manager's "all users" are those of its department.
  if (dept != 0 && dept != scope.dept) return refuse("users of another department");
  return ListUsers(scope);
}

std::string CAdminDatabase::ListUsersByRoom(int32_t room, const AdminScope& scope) {
  if (scope.all()) return listUsers(" WHERE roomID = ?", {AdoValue::I4(room)});
  return listUsers(" WHERE roomID = ? AND deptID = ? AND userID <> ?",
                   {AdoValue::I4(room), AdoValue::I4(scope.dept), AdoValue::I4(kAdministratorId)});
}

bool CAdminDatabase::SetUserRoom(int32_t userId, int32_t roomId, const AdminScope& scope) {
  Access db(m_database);
  if (!db) return false;
  if (!scope.all()) {
    if (userId == kAdministratorId) return refuseFlag("the administrator row");
    bool found = false;
    if (!exists(*db, "SELECT userID FROM t_usermanager WHERE userID = ? AND deptID = ?",
                {AdoValue::I4(userId), AdoValue::I4(scope.dept)}, found))
      return false;
    if (!found) return refuseFlag("user of another department");
    if (roomId != 0 && roomId != -1) {
      if (!exists(*db, "SELECT roomID FROM t_userroom WHERE roomID = ? AND roomDeptID = ?",
                  {AdoValue::I4(roomId), AdoValue::I4(scope.dept)}, found))
        return false;
      if (!found) return refuseFlag("room of another department");
    }
  }
  return db->Execute("UPDATE t_usermanager SET roomID = ? WHERE userID = ?",
                     {AdoValue::I4(roomId), AdoValue::I4(userId)}) != nullptr;
}

bool CAdminDatabase::SetUserRoomByName(std::string_view roomIdText, std::string_view userName) {
  return execute("UPDATE t_usermanager SET roomID = ? WHERE username = ?",
                 {number(roomIdText), text(userName)});
}

std::string CAdminDatabase::ListRoomUsers(std::string_view roomIdText) {
  Access db(m_database);
  if (!db) return {};
  CAdoRecordSet rs(db.get());
  if (!rs.Open("SELECT username FROM t_usermanager WHERE roomID = ?", {number(roomIdText)})) return {};
  CServerManagerDoc doc;
  doc.CreateRoot();
  for (; !rs.IsEOF(); rs.MoveNext()) {
    doc.AddUserEnterRoomMessage(roomIdText, field(rs, "username"), "0");
    doc.LeaveElement();
  }
  return doc.text();
}

// ---------------------------------------------------------------------------
// Passwords and managers

bool CAdminDatabase::CheckAdminPassword(const std::string& typed) {
  return m_database.CheckUserPassword(kAdministratorId, typed);
}

bool CAdminDatabase::ChangePassword(std::string_view xml, long userId) {
  PasswordChangeRecord p;
  if (!firstOf(xml, p, &CConferenceManagerDoc::ParseSupperManagerPasswordMessages))
    return refuseFlag("no password change in the request");
  return ChangePassword(p, userId);
}

bool CAdminDatabase::ChangePassword(const PasswordChangeRecord& p, long userId) {
  if (!m_database.CheckUserPassword(userId, p.oldPassword)) return refuseFlag(kWrongOldPassword);
  const std::string pw = storedForm(p.newPassword);
  if (!p.newPassword.empty() && pw.empty()) return false;
  return execute("UPDATE t_usermanager SET userpw = ? WHERE userID = ?",
                 {text(pw), AdoValue::I4(static_cast<int32_t>(userId))});
}

int32_t CAdminDatabase::FindDeptByManager(std::string_view userName) {
  Access db(m_database);
  if (!db) return 0;
  CAdoRecordSet rs(db.get());
  if (!rs.Open("SELECT dept_ID FROM t_departmentmanager WHERE dept_manager = ?", {text(userName)})) return 0;
  long dept = 0;
  for (; !rs.IsEOF(); rs.MoveNext()) rs.GetFieldLong("dept_ID", dept);
  return static_cast<int32_t>(dept);
}

// ---------------------------------------------------------------------------
// Log-in records

std::string CAdminDatabase::AddLoginRecord(std::string_view xml) {
  LoginInfoRecord l;
  if (!firstOf(xml, l, &CConferenceManagerDoc::ParseLoginInfos))
    return refuse("no log-in record in the request");
  Access db(m_database);
  if (!db) return {};
  long id = 0;
  if (!insertWithKey(*db,
                     "INSERT INTO t_login_info (username, roomname, type, logintime) VALUES (?, ?, ?, ?)",
                     {text(l.userName), text(l.roomName), text(l.type), text(l.loginTime)}, "loginID", id))
    return {};
  return oneElement([&](CConferenceManagerDoc& doc) {
    doc.AddLoginInfo(idText(id), l.userName, l.roomName, l.type, l.loginTime);
  });
}

std::string CAdminDatabase::UpdateLoginRecord(std::string_view xml) {
  LoginInfoRecord l;
  if (!firstOf(xml, l, &CConferenceManagerDoc::ParseLoginInfos))
    return refuse("no log-in record in the request");
  const int32_t id = LeadingInteger(l.loginInfoID);
  if (!execute(
          "UPDATE t_login_info SET username = ?, roomname = ?, type = ?, logintime = ? WHERE loginID = ?",
          {text(l.userName), text(l.roomName), text(l.type), text(l.loginTime), AdoValue::I4(id)}))
    return {};
  return oneElement([&](CConferenceManagerDoc& doc) {
    doc.AddLoginInfo(idText(id), l.userName, l.roomName, l.type, l.loginTime);
  });
}

bool CAdminDatabase::DeleteLoginRecord(std::string_view idText) {
  return execute("DELETE FROM t_login_info WHERE loginID = ?", {number(idText)});
}

std::string CAdminDatabase::ListLoginRecords(std::string_view search) {
  Access db(m_database);
  if (!db) return {};
  CAdoRecordSet rs(db.get());
  const char* select = "SELECT loginID, username, roomname, type, logintime FROM t_login_info";
  bool opened;
  if (search.empty()) {
    opened = rs.Open(std::string(select) + " ORDER BY loginID", {});
  } else {
    // The search text is matched as it is: its own wildcards are escaped.
    std::string pattern = "%";
    for (char c : search) {
      if (c == '%' || c == '_' || c == '\\') pattern += '\\';
      pattern += c;
    }
    pattern += '%';
    opened =
        rs.Open(std::string(select) + " WHERE username LIKE ? ESCAPE '\\' ORDER BY loginID", {text(pattern)});
  }
  if (!opened) return {};
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  for (; !rs.IsEOF(); rs.MoveNext()) {
    doc.AddLoginInfo(field(rs, "loginID"), field(rs, "username"), field(rs, "roomname"), field(rs, "type"),
                     field(rs, "logintime"));
    doc.LeaveElement();
  }
  return doc.text();
}

// ---------------------------------------------------------------------------
// Sign-ins and file offers

std::string CAdminDatabase::AddSignRecord(std::string_view xml, std::string_view roomIdText) {
  CSignRecord s;
  if (!firstOf(xml, s, &CSignDoc::ParseSignMessages)) return refuse("no sign-in in the request");
  Access db(m_database);
  if (!db) return {};
  long id = 0;
  if (!insertWithKey(*db,
                     "INSERT INTO t_signmanager (signTime, userNumber, roomID, content, userNames) "
                     "VALUES (?, ?, ?, ?, ?)",
                     {text(s.signTime), text(std::to_string(s.count)), text(roomIdText), text(s.content),
                      text(s.userNames)},
                     "signID", id))
    return {};
  return idText(id);
}

std::string CAdminDatabase::ListSignRecords(std::string_view roomIdText) {
  Access db(m_database);
  if (!db) return {};
  CAdoRecordSet rs(db.get());
  if (!rs.Open("SELECT signID, signTime, userNumber, content, userNames FROM t_signmanager WHERE roomID = ? "
               "ORDER BY signID DESC",
               {text(roomIdText)}))
    return {};
  CServerManagerDoc doc;
  doc.CreateRoot();
  for (; !rs.IsEOF(); rs.MoveNext()) {
    doc.AddSignMessage(field(rs, "signID"), roomIdText, field(rs, "signTime"), field(rs, "userNumber"),
                       field(rs, "content"), field(rs, "userNames"));
    doc.LeaveElement();
  }
  return doc.text();
}

bool CAdminDatabase::DeleteSignRecords(std::string_view roomIdText) {
  return execute("DELETE FROM t_signmanager WHERE roomID = ?", {text(roomIdText)});
}

bool CAdminDatabase::AddFileShare(std::string_view roomIdText, std::string_view userName,
                                  std::string_view fileName) {
  Access db(m_database);
  if (!db) return false;
  CAdoConnection& c = *db;
  const std::vector<AdoValue> triple = {text(roomIdText), text(userName), text(fileName)};
  StoreTransaction tx(c);
  return c.Execute("DELETE FROM t_fileshare WHERE roomID = ? AND userName = ? AND fileName = ?", triple) &&
         c.Execute("INSERT INTO t_fileshare (roomID, userName, fileName) VALUES (?, ?, ?)", triple) &&
         tx.Commit();
}

// ---------------------------------------------------------------------------
// Room content

bool CAdminDatabase::ReadRoomByName(ConfContentFields& f) {
  Access db(m_database);
  if (!db) return false;
  CAdoRecordSet rs(db.get());
  if (!rs.Open(
          "SELECT content, ispw, type, limitVideo, limitFile, beginTime, endTime, attendnum, roomDeptID, "
          "roomDeptShow FROM t_userroom WHERE roomname = ? ORDER BY roomID",
          {text(f.roomName)}))
    return false;
  bool read = false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    f.content = field(rs, "content");
    f.isPW = field(rs, "ispw");
    f.roomPW.clear();
    f.type = field(rs, "type");
    f.limitVideo = field(rs, "limitVideo");
    f.limitFile = field(rs, "limitFile");
    f.beginTime = field(rs, "beginTime");
    f.endTime = field(rs, "endTime");
    f.attendNum = field(rs, "attendnum");
    f.roomDeptID = field(rs, "roomDeptID");
    f.roomDeptShow = field(rs, "roomDeptShow");
    read = true;
  }
  return read;
}

bool CAdminDatabase::UpdateRoomByName(const ConfContentFields& f, long roomId) {
  AdoValue begin, end;
  if (!dateOrNull(f.beginTime, begin) || !dateOrNull(f.endTime, end))
    return refuseFlag("room date is no date");
  const std::string pw = storedForm(f.roomPW);
  std::vector<AdoValue> params = {
      text(f.isPW), number(f.type),      number(f.limitVideo), number(f.limitFile),    begin,
      end,          number(f.attendNum), number(f.roomDeptID), number(f.roomDeptShow), text(f.content)};
  std::string sql =
      "UPDATE t_userroom SET ispw = ?, type = ?, limitVideo = ?, limitFile = ?, beginTime = ?, endTime = ?, "
      "attendnum = ?, roomDeptID = ?, roomDeptShow = ?, content = ?";
  if (!pw.empty()) {
    sql += ", roompw = ?";
    params.push_back(text(pw));
  }
  sql += " WHERE roomname = ? AND roomID = ?";
  params.push_back(text(f.roomName));
  params.push_back(AdoValue::I4(static_cast<int32_t>(roomId)));
  return execute(sql, params);
}

// ---------------------------------------------------------------------------
// Notes

bool CAdminDatabase::LoadNote(std::string_view roomIdText, std::string_view userName, std::string& content) {
  std::string stored;
  {
    Access db(m_database);
    if (!db) return false;
    CAdoRecordSet rs(db.get());
    if (!rs.Open("SELECT content FROM t_note WHERE roomID = ? AND userName = ?",
                 {text(roomIdText), text(userName)}))
      return false;
    for (; !rs.IsEOF(); rs.MoveNext()) stored = field(rs, "content");
  }
  // The note is kept as the Base64 of its code page 936 bytes.
  content = CZqKernel_String::Ansi2UTF8(NoteBase64Decode(stored));
  return true;
}

bool CAdminDatabase::SaveNote(std::string_view roomIdText, std::string_view userName,
                              std::string_view content) {
  const std::string encoded = NoteBase64Encode(CZqKernel_String::UTF82Ansi(content));
  if (encoded.empty() && !content.empty()) return refuseFlag("note without a code page 936 form");
  Access db(m_database);
  if (!db) return false;
  CAdoConnection& c = *db;
  bool found = false;
  if (!exists(*db, "SELECT content FROM t_note WHERE roomID = ? AND userName = ?",
              {text(roomIdText), text(userName)}, found))
    return false;
  if (found)
    return c.Execute("UPDATE t_note SET content = ? WHERE roomID = ? AND userName = ?",
                     {text(encoded), text(roomIdText), text(userName)}) != nullptr;
  StoreTransaction tx(c);
  return c.Execute("INSERT INTO t_note (roomID, userName, content) VALUES (?, ?, ?)",
                   {text(roomIdText), text(userName), text(encoded)}) &&
         tx.Commit();
}
