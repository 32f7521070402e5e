// The conference state's ServerStore over the server's database object
// (CServerDatabase): parameterised statements on its one connection, under
// its database lock; stored passwords verified after the lock is released,
// and an old enciphered value replaced by a hash once it matched.
#pragma once

#include <memory>

#include "diz/conference/ServerStore.h"
#include "diz/database/CServerDatabase.h"
#include "diz/store/CServerRoomStore.h"
#include "diz/store/CServerVoteStore.h"

class CServerDatabaseStore : public ServerStore {
 public:
  explicit CServerDatabaseStore(std::shared_ptr<CServerDatabase> database);

  bool Open() override;
  void Close() override;
  bool IsOpen() const override;
  PasswordCheck CheckUserPassword(const std::string& name, const std::string& password, int role) override;
  std::optional<StoreUser> ReadUser(const std::string& name) override;
  std::optional<std::vector<StoreRoom>> ListRooms() override;
  std::optional<std::vector<StoreRoom>> ReadRoom(int32_t roomId) override;
  PasswordCheck CheckRoomPassword(int32_t roomId, const std::string& password) override;
  bool AddLoginInfo(const std::string& name, const std::string& roomName, const std::string& type,
                    const std::string& loginTime) override;
  bool UpdateOnlineCount(int32_t roomId, int32_t count) override;
  std::vector<StoreRoomSettings> ReadRoomSettings(int32_t roomId) override;
  bool SaveSession(const StoreSession& session) override;
  std::optional<StoreSession> FindSession(const std::string& name, const std::string& tokenHash,
                                          int64_t now) override;
  void EndSession(const std::string& name, int64_t expires) override;
  void KeepSessionsLive(int64_t expires) override;
  void DeleteSession(const std::string& name) override;
  void ResetSessions(int64_t now) override;
  VoteStore* Votes() override { return &m_votes; }
  RoomStore* Rooms() override { return &m_rooms; }

  CServerDatabase& Database() { return *m_database; }

 private:
  std::optional<std::vector<StoreRoom>> readRooms(const std::string& where,
                                                  const std::vector<AdoValue>& params);
  // Verifies `typed` against each (key, stored) pair; rehashes an old form.
  PasswordCheck verify(const std::string& typed, const std::vector<std::pair<long, std::string>>& stored,
                       const char* table, const char* keyColumn, const char* passwordColumn);

  std::shared_ptr<CServerDatabase> m_database;
  CServerVoteStore m_votes{*m_database};
  CServerRoomStore m_rooms{*m_database};
};
