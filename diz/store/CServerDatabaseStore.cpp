#include "diz/store/CServerDatabaseStore.h"

#include "common/ado/AdoVariant.h"
#include "diz/database/StoredPassword.h"

namespace {

std::string field(CAdoRecordSet& rs, const char* name) {
  std::string out;
  rs.GetFieldString(name, out);
  return out;
}

int32_t number(CAdoRecordSet& rs, const char* name) {
  long out = 0;
  rs.GetFieldLong(name, out);
  return static_cast<int32_t>(out);
}

}  // namespace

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
      std::lock_guard lock(m_database->m_dbLock);
      if (m_database->m_db)
        m_database->m_db->Execute(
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
    std::lock_guard lock(m_database->m_dbLock);
    if (!m_database->m_db) return PasswordCheck::Failed;
    CAdoRecordSet rs(m_database->m_db.get());
    if (!rs.Open("SELECT userID, userpw FROM t_usermanager WHERE username = ? AND isChairMan = ?",
                 {AdoTextValue(name), AdoValue::I4(role)}))
      return PasswordCheck::Failed;
    while (!rs.IsEOF()) {
      long id = 0;
      rs.GetFieldLong("userID", id);
      stored.emplace_back(id, field(rs, "userpw"));
      rs.MoveNext();
    }
  }
  return verify(password, stored, "t_usermanager", "userID", "userpw");
}

std::optional<StoreUser> CServerDatabaseStore::ReadUser(const std::string& name) {
  std::lock_guard lock(m_database->m_dbLock);
  if (!m_database->m_db) return std::nullopt;
  CAdoRecordSet rs(m_database->m_db.get());
  if (!rs.Open("SELECT userID, roomID, deptID, isChairMan FROM t_usermanager WHERE username = ?",
               {AdoTextValue(name)}))
    return std::nullopt;
  StoreUser user;
  while (!rs.IsEOF()) {
    user.found = true;
    user.userId = number(rs, "userID");
    user.roomId = number(rs, "roomID");
    user.deptId = number(rs, "deptID");
    user.isChairMan = number(rs, "isChairMan") != 0;
    rs.MoveNext();
  }
  return user;
}

std::optional<std::vector<StoreRoom>> CServerDatabaseStore::readRooms(const std::string& where,
                                                                      const std::vector<AdoValue>& params) {
  std::lock_guard lock(m_database->m_dbLock);
  if (!m_database->m_db) return std::nullopt;
  CAdoRecordSet rs(m_database->m_db.get());
  const std::string sql =
      "SELECT roomID, roomname, ispw, roompw, type, limitVideo, limitFile, postUsername, beginTime, endTime, "
      "roomDeptShow, roomDeptID, attendnum FROM t_userroom" +
      where + " ORDER BY roomID";
  if (!rs.Open(sql, params)) return std::nullopt;
  std::vector<StoreRoom> rooms;
  while (!rs.IsEOF()) {
    StoreRoom r;
    r.roomId = number(rs, "roomID");
    r.roomName = field(rs, "roomname");
    r.ispw = field(rs, "ispw");
    r.hasPassword = !field(rs, "roompw").empty();
    r.type = number(rs, "type");
    r.limitVideo = number(rs, "limitVideo");
    r.limitFile = number(rs, "limitFile");
    r.postUsername = field(rs, "postUsername");
    r.beginTime = field(rs, "beginTime");
    r.endTime = field(rs, "endTime");
    r.roomDeptShow = number(rs, "roomDeptShow");
    r.roomDeptId = number(rs, "roomDeptID");
    r.attendNum = number(rs, "attendnum");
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
    std::lock_guard lock(m_database->m_dbLock);
    if (!m_database->m_db) return PasswordCheck::Failed;
    CAdoRecordSet rs(m_database->m_db.get());
    if (!rs.Open("SELECT roompw FROM t_userroom WHERE roomID = ?", {AdoValue::I4(roomId)}))
      return PasswordCheck::Failed;
    while (!rs.IsEOF()) {
      stored.emplace_back(roomId, field(rs, "roompw"));
      rs.MoveNext();
    }
  }
  return verify(password, stored, "t_userroom", "roomID", "roompw");
}

bool CServerDatabaseStore::AddLoginInfo(const std::string& name, const std::string& roomName,
                                        const std::string& type, const std::string& loginTime) {
  std::lock_guard lock(m_database->m_dbLock);
  if (!m_database->m_db) return false;
  return m_database->m_db->Execute(
             "INSERT INTO t_login_info (username, roomname, type, logintime) VALUES (?, ?, ?, ?)",
             {AdoTextValue(name), AdoTextValue(roomName), AdoTextValue(type), AdoTextValue(loginTime)}) !=
         nullptr;
}

bool CServerDatabaseStore::UpdateOnlineCount(int32_t roomId, int32_t count) {
  std::lock_guard lock(m_database->m_dbLock);
  if (!m_database->m_db) return false;
  return m_database->m_db->Execute("UPDATE t_userroom SET onlineNum = ? WHERE roomID = ?",
                                   {AdoValue::I4(count), AdoValue::I4(roomId)}) != nullptr;
}

std::vector<StoreRoomSettings> CServerDatabaseStore::ReadRoomSettings(int32_t roomId) {
  std::vector<StoreRoomSettings> rows;
  std::lock_guard lock(m_database->m_dbLock);
  if (!m_database->m_db) return rows;
  CAdoRecordSet rs(m_database->m_db.get());
  if (!rs.Open("SELECT controlMode, recordMode, soundMode, msgMode FROM t_room_setting WHERE roomID = ?",
               {AdoValue::Text(std::to_string(roomId))}))
    return rows;
  while (!rs.IsEOF()) {
    rows.push_back(
        {field(rs, "controlMode"), field(rs, "recordMode"), field(rs, "soundMode"), field(rs, "msgMode")});
    rs.MoveNext();
  }
  return rows;
}
