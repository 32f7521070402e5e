#include "diz/store/CServerDatabaseStore.h"

#include <cstdlib>

#include "common/ado/AdoVariant.h"
#include "diz/database/RowReaders.h"
#include "diz/database/StoredPassword.h"

using rows::Number;
using rows::WireText;
using Access = CServerDatabase::Access;

CServerDatabaseStore::CServerDatabaseStore(std::shared_ptr<CServerDatabase> database)
    : m_database(std::move(database)) {}

bool CServerDatabaseStore::Open() { return m_database->OpenDatabase(); }
void CServerDatabaseStore::Close() { m_database->CloseDatabase(); }
bool CServerDatabaseStore::IsOpen() const { return m_database->IsDatabaseOpen(); }

PasswordCheck CServerDatabaseStore::verify(const std::string& typed,
                                           const std::vector<std::pair<long, std::string>>& stored,
                                           const char* table, const char* keyColumn,
                                           const char* passwordColumn) {
  const std::string typedUtf8 = AdoAnsiToUtf8(typed);
  for (const auto& [key, value] : stored) {
    StoredPasswordCheck check = VerifyStoredPassword(typedUtf8, value);
    if (check == StoredPasswordCheck::kNoMatch) continue;
    if (check == StoredPasswordCheck::kMatchRehash) {
      Access db(*m_database);
      if (db)
        db->Execute(
            std::string("UPDATE ") + table + " SET " + passwordColumn + " = ? WHERE " + keyColumn + " = ?",
            {AdoValue::Text(HashStoredPassword(typedUtf8)), AdoValue::I4(key)});
    }
    return PasswordCheck::Match;
  }
  return PasswordCheck::NoMatch;
}

PasswordCheck CServerDatabaseStore::CheckUserPassword(const std::string& name, const std::string& password,
                                                      int role) {
  std::vector<std::pair<long, std::string>> stored;
  {
    Access db(*m_database);
    if (!db) return PasswordCheck::Failed;
    CAdoRecordSet rs(db.get());
    if (!rs.Open("SELECT userID, userpw FROM t_usermanager WHERE username = ? AND isChairMan = ?",
                 {AdoTextValue(name), AdoValue::I4(role)}))
      return PasswordCheck::Failed;
    while (!rs.IsEOF()) {
      long id = 0;
      rs.GetFieldLong("userID", id);
      stored.emplace_back(id, WireText(rs, "userpw"));
      rs.MoveNext();
    }
  }
  return verify(password, stored, "t_usermanager", "userID", "userpw");
}

std::optional<StoreUser> CServerDatabaseStore::ReadUser(const std::string& name) {
  Access db(*m_database);
  if (!db) return std::nullopt;
  CAdoRecordSet rs(db.get());
  if (!rs.Open("SELECT userID, roomID, deptID, isChairMan FROM t_usermanager WHERE username = ?",
               {AdoTextValue(name)}))
    return std::nullopt;
  StoreUser user;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    user.found = true;
    user.userId = Number(rs, "userID");
    user.roomId = Number(rs, "roomID");
    user.deptId = Number(rs, "deptID");
    user.isChairMan = Number(rs, "isChairMan") != 0;
  }
  return user;
}

std::optional<std::vector<StoreRoom>> CServerDatabaseStore::readRooms(const std::string& where,
                                                                      const std::vector<AdoValue>& params) {
  Access db(*m_database);
  if (!db) return std::nullopt;
  CAdoRecordSet rs(db.get());
  const std::string sql =
      "SELECT roomID, roomname, ispw, roompw, type, limitVideo, limitFile, postUsername, beginTime, endTime, "
      "roomDeptShow, roomDeptID, attendnum FROM t_userroom" +
      where + " ORDER BY roomID";
  if (!rs.Open(sql, params)) return std::nullopt;
  std::vector<StoreRoom> rooms;
  while (!rs.IsEOF()) {
    StoreRoom r;
    r.roomId = Number(rs, "roomID");
    r.roomName = WireText(rs, "roomname");
    r.ispw = WireText(rs, "ispw");
    r.hasPassword = !WireText(rs, "roompw").empty();
    r.type = Number(rs, "type");
    r.limitVideo = Number(rs, "limitVideo");
    r.limitFile = Number(rs, "limitFile");
    r.postUsername = WireText(rs, "postUsername");
    r.beginTime = WireText(rs, "beginTime");
    r.endTime = WireText(rs, "endTime");
    r.roomDeptShow = Number(rs, "roomDeptShow");
    r.roomDeptId = Number(rs, "roomDeptID");
    r.attendNum = Number(rs, "attendnum");
    rooms.push_back(std::move(r));
    rs.MoveNext();
  }
  return rooms;
}

std::optional<std::vector<StoreRoom>> CServerDatabaseStore::ListRooms() { return readRooms("", {}); }

std::optional<std::vector<StoreRoom>> CServerDatabaseStore::ReadRoom(int32_t roomId) {
  return readRooms(" WHERE roomID = ?", {AdoValue::I4(roomId)});
}

PasswordCheck CServerDatabaseStore::CheckRoomPassword(int32_t roomId, const std::string& password) {
  std::vector<std::pair<long, std::string>> stored;
  {
    Access db(*m_database);
    if (!db) return PasswordCheck::Failed;
    CAdoRecordSet rs(db.get());
    if (!rs.Open("SELECT roompw FROM t_userroom WHERE roomID = ?", {AdoValue::I4(roomId)}))
      return PasswordCheck::Failed;
    while (!rs.IsEOF()) {
      stored.emplace_back(roomId, WireText(rs, "roompw"));
      rs.MoveNext();
    }
  }
  return verify(password, stored, "t_userroom", "roomID", "roompw");
}

bool CServerDatabaseStore::AddLoginInfo(const std::string& name, const std::string& roomName,
                                        const std::string& type, const std::string& loginTime) {
  Access db(*m_database);
  if (!db) return false;
  return db->Execute("INSERT INTO t_login_info (username, roomname, type, logintime) VALUES (?, ?, ?, ?)",
                     {AdoTextValue(name), AdoTextValue(roomName), AdoTextValue(type),
                      AdoTextValue(loginTime)}) != nullptr;
}

bool CServerDatabaseStore::UpdateOnlineCount(int32_t roomId, int32_t count) {
  Access db(*m_database);
  if (!db) return false;
  return db->Execute("UPDATE t_userroom SET onlineNum = ? WHERE roomID = ?",
                     {AdoValue::I4(count), AdoValue::I4(roomId)}) != nullptr;
}

std::vector<StoreRoomSettings> CServerDatabaseStore::ReadRoomSettings(int32_t roomId) {
  std::vector<StoreRoomSettings> rows;
  Access db(*m_database);
  if (!db) return rows;
  CAdoRecordSet rs(db.get());
  if (!rs.Open("SELECT controlMode, recordMode, soundMode, msgMode FROM t_room_setting WHERE roomID = ?",
               {AdoValue::Text(std::to_string(roomId))}))
    return rows;
  while (!rs.IsEOF()) {
    rows.push_back({WireText(rs, "controlMode"), WireText(rs, "recordMode"), WireText(rs, "soundMode"),
                    WireText(rs, "msgMode")});
    rs.MoveNext();
  }
  return rows;
}

bool CServerDatabaseStore::SaveSession(const StoreSession& s) {
  Access db(*m_database);
  if (!db) return false;
  return db->Execute(
             "INSERT OR REPLACE INTO t_session (username, tokenHash, roomID, chairman, askedChairman, "
             "deptID, "
             "live, expires) VALUES (?, ?, ?, ?, ?, ?, 1, ?)",
             {AdoTextValue(s.name), AdoValue::Text(s.tokenHash), AdoValue::Text(s.roomText),
              AdoValue::I4(s.chairman ? 1 : 0), AdoValue::I4(s.askedChairman ? 1 : 0), AdoValue::I4(s.deptId),
              AdoValue::Text(std::to_string(s.expires))}) != nullptr;
}

std::optional<StoreSession> CServerDatabaseStore::FindSession(const std::string& name,
                                                              const std::string& tokenHash, int64_t now) {
  Access db(*m_database);
  if (!db) return std::nullopt;
  CAdoRecordSet rs(db.get());
  if (!rs.Open("SELECT roomID, chairman, askedChairman, deptID, expires FROM t_session "
               "WHERE username = ? AND tokenHash = ? AND CAST(expires AS INTEGER) > ?",
               {AdoTextValue(name), AdoValue::Text(tokenHash), AdoValue::Text(std::to_string(now))}) ||
      rs.IsEOF())
    return std::nullopt;
  StoreSession s;
  s.name = name;
  s.tokenHash = tokenHash;
  s.roomText = WireText(rs, "roomID");
  s.chairman = Number(rs, "chairman") != 0;
  s.askedChairman = Number(rs, "askedChairman") != 0;
  s.deptId = static_cast<int32_t>(Number(rs, "deptID"));
  s.expires = std::strtoll(WireText(rs, "expires").c_str(), nullptr, 10);
  return s;
}

void CServerDatabaseStore::EndSession(const std::string& name, int64_t expires) {
  Access db(*m_database);
  if (db)
    db->Execute("UPDATE t_session SET live = 0, expires = ? WHERE username = ?",
                {AdoValue::Text(std::to_string(expires)), AdoTextValue(name)});
}

void CServerDatabaseStore::KeepSessionsLive(int64_t expires) {
  Access db(*m_database);
  if (db)
    db->Execute("UPDATE t_session SET expires = ? WHERE live = 1", {AdoValue::Text(std::to_string(expires))});
}

void CServerDatabaseStore::DeleteSession(const std::string& name) {
  Access db(*m_database);
  if (db) db->Execute("DELETE FROM t_session WHERE username = ?", {AdoTextValue(name)});
}

void CServerDatabaseStore::ResetSessions(int64_t now) {
  Access db(*m_database);
  if (!db) return;
  db->Execute("UPDATE t_session SET live = 0");
  db->Execute("DELETE FROM t_session WHERE CAST(expires AS INTEGER) <= ?",
              {AdoValue::Text(std::to_string(now))});
}
