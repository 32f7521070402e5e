#include "diz/store/CServerRoomStore.h"

#include "diz/database/RowReaders.h"
#include "diz/database/StoreTransaction.h"

namespace {

using Access = CServerDatabase::Access;

AdoValue room(int32_t roomId) { return AdoValue::Text(std::to_string(roomId)); }

}  // namespace

bool CServerRoomStore::SaveRoomSettings(int32_t roomId, const Settings& values,
                                        const StoreRoomSettings& defaults) {
  Access access(m_database);
  if (!access) return false;
  CAdoConnection& db = *access;
  bool exists;
  {
    CAdoRecordSet rs(&db);
    if (!rs.Open("SELECT roomID FROM t_room_setting WHERE roomID = ?", {room(roomId)})) return false;
    exists = !rs.IsEOF();
  }
  const std::pair<const char*, const std::optional<std::string>*> columns[] = {
      {"controlMode", &values.controlMode},
      {"recordMode", &values.recordMode},
      {"soundMode", &values.soundMode},
      {"msgMode", &values.msgMode}};
  if (exists) {
    std::string sets;
    std::vector<AdoValue> params;
    for (const auto& [column, value] : columns) {
      if (!*value) continue;
      sets += (sets.empty() ? "" : ", ") + std::string(column) + " = ?";
      params.push_back(AdoValue::Text(**value));
    }
    if (params.empty()) return true;
    params.push_back(room(roomId));
    return db.Execute("UPDATE t_room_setting SET " + sets + " WHERE roomID = ?", params) != nullptr;
  }
  const std::string* fallback[] = {&defaults.controlMode, &defaults.recordMode, &defaults.soundMode,
                                   &defaults.msgMode};
  std::vector<AdoValue> params = {room(roomId)};
  for (size_t i = 0; i < 4; ++i)
    params.push_back(AdoValue::Text(*columns[i].second ? **columns[i].second : *fallback[i]));
  StoreTransaction tx(db);
  if (!db.Execute("INSERT INTO t_room_setting (roomID, controlMode, recordMode, soundMode, msgMode) "
                  "VALUES (?, ?, ?, ?, ?)",
                  params))
    return false;
  return tx.Commit();
}

bool CServerRoomStore::AddFileShare(int32_t roomId, const std::string& userName,
                                    const std::string& fileName) {
  Access access(m_database);
  if (!access) return false;
  CAdoConnection& db = *access;
  const std::vector<AdoValue> key = {room(roomId), AdoValue::Text(userName), AdoValue::Text(fileName)};
  StoreTransaction tx(db);
  if (!db.Execute("DELETE FROM t_fileshare WHERE roomID = ? AND userName = ? AND fileName = ?", key))
    return false;
  if (!db.Execute("INSERT INTO t_fileshare (roomID, userName, fileName) VALUES (?, ?, ?)", key)) return false;
  return tx.Commit();
}

void CServerRoomStore::DeleteFileShare(int32_t roomId, const std::string& userName,
                                       const std::string& fileName) {
  Access db(m_database);
  if (!db) return;
  db->Execute("DELETE FROM t_fileshare WHERE roomID = ? AND userName = ? AND fileName = ?",
              {room(roomId), AdoValue::Text(userName), AdoValue::Text(fileName)});
}

std::optional<std::vector<std::string>> CServerRoomStore::PendingFileShares(int32_t roomId,
                                                                            const std::string& userName) {
  Access db(m_database);
  if (!db) return std::nullopt;
  CAdoRecordSet rs(db.get());
  if (!rs.Open("SELECT fileName FROM t_fileshare WHERE roomID = ? AND userName = ? ORDER BY file_ID",
               {room(roomId), AdoValue::Text(userName)}))
    return std::nullopt;
  std::vector<std::string> names;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    std::string name = rows::Text(rs, "fileName");
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}
