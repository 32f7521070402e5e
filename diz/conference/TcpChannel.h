// The server's second channel as the conference state sees it: its
// clients' presence in the rooms, and the events of the control sessions
// copied to them. The relay builds it over the transport (CServerSet owns
// it beside the four listeners); the frame starts it on DIZ.ini TCPPort and
// stops it first at shut-down. Every call only queues records for the
// channel's clients and never waits; it may be made with the frame's
// session lock held (the channel takes its own lock after it, and never
// calls the frame while holding its own).
#pragma once

#include <cstdint>
#include <string>

#include "diz/conference/PeerConnection.h"

class TcpChannel {
 public:
  virtual ~TcpChannel() = default;

  // Binds `port` and starts accepting; false when it cannot be bound.
  virtual bool Start(uint16_t port) = 0;
  // Closes every connection and waits for the channel's threads (at most
  // about 10 s for a peer that does not let go). Safe more than once.
  virtual void Stop() = 0;

  virtual bool HasClients() = 0;
  // The clients that entered room `roomId`.
  virtual int RoomUserCount(int32_t roomId) = 0;
  // `name` is logged in on the channel; its holder is asked to prove it is
  // alive, so that a dead one goes and a later login succeeds.
  virtual bool IsLoggedIn(const std::string& name) = 0;

  // --- Presence of the control sessions (always, whatever isOpenTCP says)
  // A control session of `name` (number `number`, -1 when none) entered
  // room `roomId`: the room's clients get its presence, and its own
  // connection is told of each of them (type 88).
  virtual void UserEntered(const std::string& name, int32_t number, int32_t roomId,
                           const PeerPtr& connection) = 0;
  virtual void UserLeft(const std::string& name, int32_t roomId) = 0;
  // A control session registered in room `roomId`: the movies the room's
  // clients announced are announced to it (on its screen connection, or kept
  // for it until that registers: the last one).
  virtual void AnnounceMoviesTo(const std::string& name, int32_t roomId) = 0;

  // --- Copies of control-session events (while isOpenTCP is on). Only the
  // clients of `roomId` are reached.
  // A text from `sender`; "全部" is every client of the room. False when
  // a named target is not a client of the room.
  virtual bool RelayText(const std::string& target, const std::string& sender, int32_t roomId,
                         const std::string& text) = 0;
  // A request to speak from `requester` (to the clients named `target`, or
  // with an empty target to every client of the room), and its answer.
  virtual void RelayRaiseHand(const std::string& requester, const std::string& target, int32_t roomId) = 0;
  virtual bool RelayRaiseHandReply(const std::string& target, int32_t roomId) = 0;
  virtual void RelayModeControl(int32_t roomId, int32_t mode) = 0;
  virtual void RelayRoomNotice(int32_t roomId) = 0;
  // Ask the client `target` to open (or close) its media for `subject`.
  virtual bool RelayUserNotice(const std::string& subject, const std::string& target, int32_t roomId,
                               bool open) = 0;
  // View syncs of the control sessions: types 5 and 6 to the room (record
  // 29 or 40), type 6 to a client of the room (record 29 to the room), and
  // type 7 to a client (record 30). `kind` is control byte 40, `index` the
  // window index already converted.
  virtual void MirrorViewSync(int32_t roomId, bool chairmanSync, int32_t kind, const std::string& name,
                              bool flag, int32_t index) = 0;
  // False when `target` is no client of the room.
  virtual bool MirrorChairmanSyncTo(const std::string& target, int32_t roomId, int32_t kind, bool flag,
                                    int32_t index) = 0;
  // `senderSenior`: the sender's number is not above the target's.
  virtual bool MirrorNewcomerState(const std::string& target, const std::string& sender, int32_t roomId,
                                   int32_t kind, bool flag, bool senderSenior, int32_t index) = 0;
  // A file offered to `user` in room `roomId` (record 71); false when the
  // user is no client of that room.
  virtual bool SendFileOffer(const std::string& user, int32_t roomId, const std::string& fileName) = 0;
};
