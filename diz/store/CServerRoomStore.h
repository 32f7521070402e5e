// Room settings (t_room_setting) and pending file offers (t_fileshare) in
// the server's database: parameterised statements on its one connection,
// under its lock; the insert of a row and the replacement of an offer in a
// transaction.
#pragma once

#include "diz/conference/ServerStore.h"
#include "diz/database/CServerDatabase.h"

class CServerRoomStore : public RoomStore {
 public:
  explicit CServerRoomStore(CServerDatabase& database) : m_database(database) {}

  bool SaveRoomSettings(int32_t roomId, const Settings& values, const StoreRoomSettings& defaults) override;
  bool AddFileShare(int32_t roomId, const std::string& userName, const std::string& fileName) override;
  void DeleteFileShare(int32_t roomId, const std::string& userName, const std::string& fileName) override;
  std::optional<std::vector<std::string>> PendingFileShares(int32_t roomId,
                                                            const std::string& userName) override;

 private:
  CServerDatabase& m_database;
};
