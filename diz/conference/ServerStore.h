// What the conference state needs of the server's database: the login check,
// users, rooms, room settings, login records and online counts. Texts are
// GBK, as on the wire; the store converts them to the database's encoding.
// The store serialises its database steps itself; the password checks
// verify the stored hash after releasing its lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/xmldocs/CVoteDoc.h"

enum class PasswordCheck { Match, NoMatch, Failed };

struct StoreUser {
  bool found = false;
  int64_t userId = 0;
  int32_t roomId = 0;
  int32_t deptId = 0;
  bool isChairMan = false;
};

struct StoreRoom {
  int32_t roomId = 0;
  std::string roomName;
  std::string ispw;          // "0" none, "1" password, "2" approval, "3" both
  bool hasPassword = false;  // a room password is stored
  std::string postUsername;
  std::string beginTime;
  std::string endTime;
  int32_t type = 0;
  int32_t limitVideo = 0;
  int32_t limitFile = 0;
  int32_t roomDeptShow = 0;
  int32_t roomDeptId = 0;
  int32_t attendNum = 0;
};

// A live session's token as kept across a restart: the user (GBK), the
// token's hash, the room, what the login decided, and the end of its life
// in seconds since 1970.
struct StoreSession {
  std::string name;
  std::string tokenHash;
  std::string roomText;
  bool chairman = false;
  bool askedChairman = false;
  int32_t deptId = 0;
  int64_t expires = 0;
};

struct StoreRoomSettings {
  std::string controlMode, recordMode, soundMode, msgMode;
};

// The votes of the rooms (texts UTF-8). Every call is one database step
// under the store's lock; nullopt or Failed when a statement fails.
class VoteStore {
 public:
  enum class Ballot { Stored, AlreadyVoted, Failed };
  virtual ~VoteStore() = default;
  // The votes of a room by id, with their options; `openOnly`: status "1" or "2".
  virtual std::optional<std::vector<VoteInfo>> ListVotes(int32_t roomId, bool openOnly) = 0;
  // One vote with its options (empty list when there is none).
  virtual std::optional<std::vector<VoteInfo>> ReadVote(const std::string& voteId) = 0;
  // Creates the vote (id "-1") or updates it, and replaces its options by
  // new rows; the vote as stored, with the new keys.
  virtual std::optional<VoteInfo> SaveVote(const VoteInfo& vote) = 0;
  virtual void DeleteVote(const std::string& voteId) = 0;
  // One ballot per user and vote; the chosen options by key.
  virtual Ballot SaveBallot(const std::string& voteId, const std::string& userName,
                            const std::vector<std::string>& optionIds) = 0;
  // The vote, each option with the names of the users who chose it.
  virtual std::optional<std::vector<VoteResult>> ReadResult(const std::string& voteId) = 0;
};

// The room settings rows (t_room_setting) and the pending file offers
// (t_fileshare). Texts are UTF-8. Settings values not given keep the
// stored ones; a room without a row gets one, with `defaults` for the rest.
class RoomStore {
 public:
  struct Settings {
    std::optional<std::string> controlMode, recordMode, soundMode, msgMode;
  };
  virtual ~RoomStore() = default;
  virtual bool SaveRoomSettings(int32_t roomId, const Settings& values,
                                const StoreRoomSettings& defaults) = 0;
  // One row per (room, user, file): an equal row is replaced.
  virtual bool AddFileShare(int32_t roomId, const std::string& userName, const std::string& fileName) = 0;
  virtual void DeleteFileShare(int32_t roomId, const std::string& userName, const std::string& fileName) = 0;
  // The non-empty file names offered to the user in the room; nullopt when
  // the query fails.
  virtual std::optional<std::vector<std::string>> PendingFileShares(int32_t roomId,
                                                                    const std::string& userName) = 0;
};

class ServerStore {
 public:
  virtual ~ServerStore() = default;

  // Opens (or creates) the database and sets every room's online count to
  // 0; false when it cannot be opened. Close is safe when already closed.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The row of `name` whose stored password matches `password` and whose
  // isChairMan equals `role`.
  virtual PasswordCheck CheckUserPassword(const std::string& name, const std::string& password, int role) = 0;
  // nullopt when the query cannot run; found = false when there is no row.
  virtual std::optional<StoreUser> ReadUser(const std::string& name) = 0;
  // Every room in the order stored; nullopt when the query cannot run.
  virtual std::optional<std::vector<StoreRoom>> ListRooms() = 0;
  // The rows of one room id (normally one); nullopt when the query fails.
  virtual std::optional<std::vector<StoreRoom>> ReadRoom(int32_t roomId) = 0;
  // A room with a password: Match when `password` is that password.
  virtual PasswordCheck CheckRoomPassword(int32_t roomId, const std::string& password) = 0;
  virtual bool AddLoginInfo(const std::string& name, const std::string& roomName, const std::string& type,
                            const std::string& loginTime) = 0;
  virtual bool UpdateOnlineCount(int32_t roomId, int32_t count) = 0;
  virtual std::vector<StoreRoomSettings> ReadRoomSettings(int32_t roomId) = 0;
  // --- Session tokens (a store without them keeps none).
  // The user's row: a running session whose token is good until `expires`.
  virtual bool SaveSession(const StoreSession&) { return false; }
  // The user's row when its hash is `tokenHash` and it is good at `now`.
  virtual std::optional<StoreSession> FindSession(const std::string& /*name*/,
                                                  const std::string& /*tokenHash*/, int64_t /*now*/) {
    return std::nullopt;
  }
  // The user's session ended: its token is good until `expires`.
  virtual void EndSession(const std::string& /*name*/, int64_t /*expires*/) {}
  // Every running session's token is good until `expires`.
  virtual void KeepSessionsLive(int64_t /*expires*/) {}
  virtual void DeleteSession(const std::string& /*name*/) {}
  // At the start: no session runs yet, and rows past their life go.
  virtual void ResetSessions(int64_t /*now*/) {}
  // The votes, or null when this store keeps none.
  virtual VoteStore* Votes() { return nullptr; }
  // Room settings and file offers, or null when this store keeps none.
  virtual RoomStore* Rooms() { return nullptr; }
};
