// The server: every piece of conference state and the logic on it, with no
// window. The program (diz/main.cpp) makes its parts and hands them over:
// the settings (DIZ.ini) and the log (DIZ_log.txt), which others share, and
// the store over the database, the administration and the hooks of the
// media relays, which the frame owns or calls. StartServer takes the
// listeners and runs the accept thread; the frame holds the login grants,
// the control sessions and the rooms.
//
// Receive threads of the control connections call OnControlPacket; the
// control listener calls OnControlConnectionEnded from the accept thread.
// Locks (docs/diz-threads.md): m_sessionLock guards the session state; the
// vote, throttle and shut-down locks are separate leaves; the database's
// own lock is taken inside the store's steps, never with m_sessionLock
// held. No lock is held while the frame calls the administration or a
// media hook, and no send ever waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/records/ProtocolRecords.h"
#include "common/util/CLogFile.h"
#include "diz/conference/AdminRequests.h"
#include "diz/conference/ControlTable.h"
#include "diz/conference/ListenerSet.h"
#include "diz/conference/PeerConnection.h"
#include "diz/conference/RemoteControlGrants.h"
#include "diz/conference/ServerEvents.h"
#include "diz/conference/ServerSettings.h"
#include "diz/conference/ServerStore.h"
#include "diz/conference/SessionGrants.h"
#include "diz/conference/TcpChannel.h"
#include "sys/Event.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"

class UpdateCheck;

// One control record on its way through the dispatcher: the connection, the
// record as received, and a copy of it with at least the whole head, whose
// sender field and room byte the dispatcher has set; the sender's session.
struct ControlRecord {
  // A copy of the record with at least the whole head (missing bytes zero).
  ControlRecord(const PeerPtr& c, const uint8_t* m, size_t l, const ControlEntry& e)
      : connection(c), message(m), length(l), entry(e), bytes(m, m + l) {
    if (bytes.size() < sizeof(ControlPacket)) bytes.resize(sizeof(ControlPacket), 0);
  }

  const PeerPtr& connection;
  const uint8_t* message;  // as received
  size_t length;
  const ControlEntry& entry;
  std::vector<uint8_t> bytes;  // the record as forwarded
  std::string name;            // the sender's registered name (GBK); empty in the login phase
  std::string roomText;        // the sender's room
  bool chairman = false;       // the sender holds the room's chairman right
  NameField target = NameField::None;

  ControlPacket& head() { return *reinterpret_cast<ControlPacket*>(bytes.data()); }
  const ControlPacket& head() const { return *reinterpret_cast<const ControlPacket*>(bytes.data()); }
  // The record as received as a struct image; bytes past its end read as zero.
  template <class T>
  T image() const {
    T out;
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    std::memcpy(static_cast<void*>(&out), message, length < sizeof out ? length : sizeof out);
    return out;
  }
  const void* data() const { return bytes.data(); }
  size_t size() const { return bytes.size(); }
};

class CMainFrame {
 public:
  // Fixed ports of the four listeners.
  static constexpr uint16_t kVideoPort = 7204;
  static constexpr uint16_t kFilePort = 7206;
  static constexpr uint16_t kAudioPort = 7202;
  static constexpr uint16_t kControlPort = 7210;
  // Failed logins of one name from one address within kThrottleWindowMs
  // before further logins of that name from it are refused without a check
  // (with a text saying to wait): a sender who never reads an answer can
  // lock out only the names it guesses, from its own address.
  static constexpr int kThrottleFailures = 5;
  static constexpr uint64_t kThrottleWindowMs = 60'000;
  static constexpr size_t kThrottleTableSize = 4096;

  // --- Hooks of the media relays (diz/relay). The login reply lists the
  // slave servers (type 85 records) through sendSlaveOffers; a type-85
  // choice goes to chooseSlave; the end of a control session to
  // releaseSlaveChoice; a registration's user number to userNumber. Each is
  // called with no lock of the frame held; an empty one is skipped.
  struct MediaHooks {
    std::function<void(const PeerPtr& connection)> sendSlaveOffers;
    std::function<void(const std::string& user, const std::string& slave)> chooseSlave;
    std::function<void(const std::string& user)> releaseSlaveChoice;
    std::function<void(const std::string& user, int32_t number)> userNumber;
    // A registered user was admitted to another room: his subscriptions end.
    std::function<void(const std::string& user)> userMoved;
  };
  // Sends a record on the user's share connection; false when he has none.
  using ShareSender = std::function<bool(const std::string& userName, const void* record, size_t length)>;

  // What the frame owns or calls, made by the program.
  struct Parts {
    std::unique_ptr<ServerStore> store;    // null: the server runs without a database
    std::unique_ptr<AdminRequests> admin;  // null: administration, room content and notes are dropped
    MediaHooks media;                      // empty without the media relays
    ShareSender shareSender;               // empty without the media relays
  };

  struct Options {
    SessionGrants::Clock monotonicMs;      // grants and the login throttle
    std::function<int64_t()> today;        // local day number of room dates
    std::function<std::string()> nowText;  // "%Y-%m-%d %H:%M:%S" of login records
    std::function<int64_t()> wallSeconds;  // seconds since 1970: the life of kept session tokens
    std::string shareRoot;                 // holds the rooms' share folders ("" = the working directory)
    std::string versionFolder;             // version files and UpdateKey.pem ("" = beside the executable)
    std::string updateList;                // the kept update.txt ("" = update.txt in the program folder)
  };

  // The settings and the log outlive the frame.
  CMainFrame(ServerSettings& settings, CLogFile& log, Parts parts, Options options = {});
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // --- Start and shut-down
  // Binds the listeners (video, file, audio, control), opens the database
  // and starts the accept thread. False when a port cannot be bound: the
  // listeners bound so far are stopped again and nothing else starts;
  // *failedPort names the port.
  bool StartServer(std::unique_ptr<ListenerSet> listeners, uint16_t* failedPort = nullptr);
  // The shut-down sequence: the accept thread, the listeners (every
  // connection and receive thread), then the database. Safe more than once.
  void Shutdown();
  bool OpenDatabase();
  void CloseDatabase();

  // --- Entries of the listeners
  // One whole record of a control connection (at least 12 bytes): checked
  // and routed by the control table.
  void OnControlPacket(const PeerPtr& connection, const uint8_t* message, size_t length);
  // A control connection ended: its session and its login grant's hold end.
  void OnControlConnectionEnded(const PeerPtr& connection);

  // --- Login and room list
  void OnLogin(const PeerPtr& connection, const ControlPacket& record);
  // `text` (GBK, at most 99 bytes) goes at 234 of a refusal.
  void SendLoginReply(uint8_t verdict, const PeerPtr& connection, ControlPacket& record,
                      const std::string& token = {}, const std::string& text = {});
  void SendRoomList(const PeerPtr& connection, const ControlPacket& request);
  void SendClientUpdateUrl(const PeerPtr& connection);
  void AddLoginInfo(const std::string& userName, const std::string& roomName, const std::string& type);

  // --- Admission on the login connection (type 105 after an accepted login)
  void OnAdmissionRequest(const PeerPtr& connection, const std::string& roomText,
                          const std::string& password);
  // Type 105 for another room on a registered control connection.
  void OnRoomChangeRequest(const PeerPtr& connection, const std::string& name, const std::string& roomText,
                           const std::string& password);
  // The room rules: dates, capacity, lock and password, approval; a
  // chairman passes the lock and the approval. `*reason` is the log text.
  AdmissionCode DecideAdmission(const std::string& roomText, const std::string& password, bool chairman,
                                const char** reason);

  // --- Control sessions and rooms
  void OnRoomJoin(const std::string& roomText, const PeerPtr& connection);
  void OnControlRegister(const ControlTextPacket& record, const PeerPtr& connection);
  void RemoveUserControlInfo(const PeerPtr& connection);
  // Sends to every registered connection in the reference's room (in name
  // order) but the excluded one; collects under the session lock, queues
  // after releasing it.
  void SendToRoom(const void* record, size_t length, const PeerConnection* reference,
                  const PeerConnection* excluded);
  int GetRoomUserCount(int32_t roomId);
  void UpdateOnlineCount(const std::string& roomText, int count);
  // Writes the room's count of registered sessions as it is now.
  void refreshOnlineCount(const std::string& roomText) EXCLUDES(m_sessionLock);
  bool CanEnterRoom(int32_t roomId);
  std::string GetRoomNameByID(const std::string& roomText);
  std::string GetUserRoomID(const std::string& userName);
  void SendRoomSettings(const std::string& roomText, const PeerPtr& connection);

  // --- Room settings (CMainFrame_Rooms.cpp); the room is its id text.
  void SaveControlMode(const std::string& roomText, int value);
  void SaveSoundMode(const std::string& roomText, int value);
  void SaveRoomSettings(const std::string& roomText, int controlMode, int recordMode, int soundMode,
                        int msgMode);

  // --- Shared files of rooms (CMainFrame_Rooms.cpp). Names are GBK.
  // A name from the wire that may name a file or folder: not empty, no
  // separator ('/', '\\', ':'), no "..", no leading dot.
  static bool IsPlainFileName(const std::string& name);
  void AddFileShare(const std::string& roomText, const std::string& userName, const std::string& fileName);
  void DeleteFileShare(const std::string& roomText, const std::string& userName, const std::string& fileName);
  void SendFileDownloadNotice(const std::string& userName, const std::string& fileName,
                              const std::string& roomText);
  // After a registration: every pending offer of the user's room again; an
  // offer whose file is gone from the room's folder is deleted.
  void ResendPendingFileNotices(const std::string& userName);
  // The files offered to the user in the room that are still there (GBK);
  // an offer whose file is gone from the room's folder is deleted.
  std::vector<std::string> PendingFileOffers(const std::string& roomText, const std::string& userName);
  // The files of the share folder `folderText` (names and times GBK,
  // "%Y年%m月%d日%H时%M分" local time), leaving out hidden and empty ones;
  // nullopt unless it is the folder of room `roomText` (the room of
  // `userName`). A missing folder is made (and is empty).
  struct SharedFile {
    std::string name;
    uint64_t size = 0;
    std::string time;
  };
  std::optional<std::vector<SharedFile>> ListSharedFiles(const std::string& folderText,
                                                         const std::string& roomText,
                                                         const std::string& userName);
  // The list records of the share folder `folderText`, which must be the
  // room of `userName` (the file connection's user).
  void SendSharedFileList(const std::string& folderText, const PeerPtr& connection,
                          const std::string& userName);
  // The folder on disk of a room's share folder text (GBK), for the file
  // operations of the media ports.
  std::string ShareFolderPath(const std::string& folderGbk) const;

  // --- Rights kept by the server
  // The holder of the chairman right of a room ("" when none).
  std::string GetChairman(const std::string& roomText);
  bool IsChairman(const std::string& roomText, const std::string& userName);
  // A member may announce its own media: the room is in free mode, or the
  // chairman's grant of speaking (16) or screen sharing (100) to it stands.
  bool HasFloor(const std::string& roomText, const std::string& name);
  // A member may share documents (whiteboard, co-browsing, pages): the
  // chairman, anyone in free mode, or a member the chairman's document
  // switch (6, medium 3) names until it is taken back.
  bool MayShareDocuments(const std::string& roomText, const std::string& name);
  // The room's interactive annotation switch (the hundreds digit of the
  // sound value of its meeting parameters, 87).
  bool AnnotationOn(const std::string& roomText);
  // A media hello for `name` from `address` belongs to a live grant.
  bool HasLiveGrant(const std::string& name, uint32_t address);
  // A hello (operation 0) on a media connection: the 40-byte head naming
  // the user, then the session token; accepted only with the token of that
  // user's live grant (a slave, which sees no logins, takes every name). A
  // refusal is logged. The media connection is then bound to that name.
  bool AcceptMediaHello(const std::string& name, const std::string& token, const PeerConnection& connection,
                        uint8_t kind);
  // A slave server's registration (kind 1, operation 5) from `connection`:
  // taken from an address DIZ.ini SlaveAddresses lists, or with the secret
  // of SlaveSecret; a refusal is logged.
  bool AcceptSlaveRegistration(const std::string& name, const std::string& secret,
                               const PeerConnection& connection);
  // The control connection has an accepted login or a registered session.
  bool IsAuthenticated(const PeerConnection* connection) const;
  // This server runs as a slave of another (DIZ.ini SlaveOf): it relays
  // media between the names the hellos give and takes no logins.
  bool IsSlave() const { return m_slave; }

  // --- Settings
  const ServerSettings& Settings() const { return m_settings; }
  // The start-with-the-session switch: the Run value "TandoraBootRun" (the
  // program's path) is written or deleted, then DIZ.ini BootRun follows.
  void OnToggleBootRun();

  // --- Version check (CMainFrame_Version.cpp); started by StartServer.
  // The version thread's check: a verified list that offers a newer
  // version calls the hook, ISOPEN "7" or the withdrawn DELVERSION stops
  // the service (StopThreads). The start-up wait ends with it or after
  // 2500 ms, and only delays the "ready" line of the log.
  void CheckVersion();
  // Set before StartServer: who is told of a port not bound, a database
  // not opened and a newer version (the window, or the headless program's
  // log). Without one they are only logged.
  void SetEvents(ServerEvents* events) { m_events = events; }  // any thread
  // Ends the accept thread (and with it new connections); existing
  // connections stay. Safe more than once and from any thread.
  void StopThreads();
  bool StartReady() { return m_startReady.IsSet(); }

  CLogFile& Log() { return m_log; }

  // The media relays: the sharer's screen has no viewers left (kind 74),
  // which ends its remote control. Any thread, under the relays' locks.
  void OnScreenReleased(const std::string& sharer);

  // --- What the second channel asks of the conference state
  // (CMainFrame_Channel.cpp). Names are GBK, rooms their ids.
  TcpChannel* Channel() const { return m_channel.load(); }
  // The channel has clients and DIZ.ini isOpenTCP is on: the control
  // sessions' events are copied to it.
  bool CopiesToChannel() const;
  // The name has a control session or a live login grant.
  bool NameHeldOnControl(const std::string& name);
  // The channel's login check, as types 56/57 check (role 1: chairman),
  // throttled with them; `*user` gets the account when it matched.
  PasswordCheck CheckChannelLogin(const std::string& name, const std::string& password, int role,
                                  uint32_t address, StoreUser* user);
  // A new user number for `name`, from the registrations' counter.
  int32_t NewUserNumber(const std::string& name);
  int32_t UserNumber(const std::string& name);  // -1 when none
  // The control sessions of a room, in name order.
  std::vector<std::pair<std::string, PeerPtr>> RoomSessions(int32_t roomId);
  // The control session of `name` (null when none) and its room (-1 when none).
  PeerPtr ControlSession(const std::string& name, int32_t* roomId = nullptr);
  // The room's chairman right for a channel client: taken when nobody holds
  // it; given back when it leaves.
  bool ClaimChairman(int32_t roomId, const std::string& name);
  void ReleaseChairman(int32_t roomId, const std::string& name);
  // The store while the database is open, else null.
  ServerStore* OpenStore() { return dbOpen() ? m_db.get() : nullptr; }
  AdminRequests* Admin() { return m_admin.get(); }
  // A vote request of a channel client (`code`: byte 43 of control type 58,
  // `text` its document) under type 58's rules for `userName` in room
  // `roomId`; the answers (type 58 records) go to `answers`.
  // Saving, publishing, ending and deleting a vote are the chairman's;
  // lists, ballots and results every member's.
  static bool VoteNeedsChairman(uint8_t code) { return code <= 2; }
  void ChannelVote(uint8_t code, const std::string& userName, int32_t roomId, const std::string& text,
                   const PeerPtr& answers);
  bool PasswordCheckOn() const { return m_settings.PassWordValidate(); }
  // Who may send a control type (the control table's entry); a type the
  // table does not take: Administrator.
  static SenderRight RightOf(ControlType type);

 private:
  // The control table: one entry per control type the server takes, in the
  // order the types are listed (CMainFrame_Dispatch.cpp).
  static const ControlEntry kControlTable[];
  static const ControlEntry* findEntry(ControlType type);

  struct LoginState {
    std::string name;  // GBK
    bool chairman = false;
    std::string approvalRoom;  // the room whose admission waits for its chairman
  };
  // A login waiting for the chairman's approval; it leaves the list with
  // the answer, with its type-101 withdrawal, or when its connection ends.
  struct WaitingEntry {
    std::string name;  // GBK
    std::string room;
    PeerPtr connection;
  };
  struct RoomEntry {
    PeerPtr connection;
    std::string room;
  };

  // --- Dispatch (CMainFrame_Dispatch.cpp)
  void route(ControlRecord& record);
  // Each writes the entry's log text when its LogWhen says so.
  bool forwardToTarget(ControlRecord& record, NameField field);
  bool forwardToRoomExcept(ControlRecord& record, NameField excluded);
  void logEntry(const ControlRecord& record, bool forwarded);
  // The handlers of the types with logic of their own.
  void onLoginRecord(ControlRecord& record);
  void onRoomListRequest(ControlRecord& record);
  void onRoomJoinRecord(ControlRecord& record);
  void onRegisterRecord(ControlRecord& record);
  void onWaitingRoomJoin(ControlRecord& record);
  void onChatText(ControlRecord& record);
  void onUserNumber(ControlRecord& record);
  void onMeetingParameters(ControlRecord& record);
  void onChairmanVideoSync(ControlRecord& record);
  void onChairmanReply(ControlRecord& record);
  void onCreatorTakesChairman(ControlRecord& record);
  void onRoomMediaReset(ControlRecord& record);
  void onFloorGrant(ControlRecord& record);
  void onLockMeeting(ControlRecord& record);
  void onModeChange(ControlRecord& record);
  void onSilenceDetection(ControlRecord& record);
  void onViewSync(ControlRecord& record);
  void onAdministration(ControlRecord& record);
  void onSlaveChoice(ControlRecord& record);
  void onWaitingListQuery(ControlRecord& record);
  void onWaitingRoomAnswer(ControlRecord& record);
  void onVoteControl(ControlRecord& record);  // CMainFrame_Votes.cpp
  void onRemoteControl(ControlRecord& record);
  void onRemoteInput(ControlRecord& record);

  void acceptThread(sys::WorkerThread& self);
  // Starts the listeners' second channel on DIZ.ini TCPPort; without a
  // usable port it stays closed (with a log line) and the rest runs.
  void startChannel();
  // A routed control record's copy for the second channel's clients of the
  // room (requests to speak and their answers, modes, own-media requests,
  // resets, view syncs), while the channel takes copies.
  void copyToChannel(const ControlRecord& record);
  void startVersionThreads();
  void stopVersionThreads();
  void sendControlText(const PeerPtr& connection, ControlType type, const std::string& text);
  void refuseRegistration(const PeerPtr& connection, const std::string& name, const char* reason);
  // Name registered for `connection`, or nullptr.
  const std::string* registeredName(const PeerConnection* connection) const REQUIRES(m_sessionLock);
  // Both connections have a room and the room texts are equal.
  bool isSameRoom(const PeerConnection* a, const PeerConnection* b) const REQUIRES(m_sessionLock);
  // The session of `name` when it is in room `roomText`, else null.
  PeerPtr memberInRoom(const std::string& name, const std::string& roomText) const REQUIRES(m_sessionLock);
  // The registered connections of the reference's room (in name order) but
  // the excluded one.
  std::vector<PeerPtr> roomMembers(const PeerConnection* reference, const PeerConnection* excluded) const
      REQUIRES(m_sessionLock);
  int roomUserCount(int32_t roomId) const REQUIRES(m_sessionLock);
  // The room's chairman right goes to `name` ("" = nobody); the grants of
  // the floor end with a change of holder.
  void setChairman(std::string roomText, const std::string& name) REQUIRES(m_sessionLock);
  // `name` leaves the room: its chairman right and its floor end.
  void leaveRoomLocked(const std::string& roomText, const std::string& name) REQUIRES(m_sessionLock);
  // The room's mode: free (0) unless a chairman set chairman control (1).
  bool freeMode(const std::string& roomText);
  void setControlMode(const std::string& roomText, int mode);
  void saveSettings(const std::string& roomText, const RoomStore::Settings& values,
                    const StoreRoomSettings& defaults);
  // The live grant of `name` whose token is `token`: one in memory, or one
  // the database kept for a session that ran before a restart (then made
  // live again for what is left of its life).
  std::optional<SessionGrants::Grant> liveGrant(const std::string& name, const std::string& token);
  // The database keeps a running session's token (hashed) across a
  // restart: saved at registration, kept good while the session runs (the
  // accept thread renews it every kKeepSessionsMs) and for the grant's
  // grace after it ends.
  void keepSession(const std::string& name, const std::string& token, const SessionGrants::Grant& grant,
                   const std::string& roomText);
  void endKeptSession(const std::string& name);
  static constexpr uint64_t kKeepSessionsMs = 60'000;
  bool loginThrottled(uint32_t address, const std::string& name);
  void noteLoginFailure(uint32_t address, const std::string& name);
  std::string utf8(const std::string& gbk) const;
  std::string gbk(const std::string& utf8) const;
  bool dbOpen() const;
  static int32_t TextToInt(const std::string& text) { return ServerSettings::TextToInt(text); }

  ServerSettings& m_settings;
  CLogFile& m_log;
  Options m_clocks;

  // The store serialises its own steps (the database's lock); the frame
  // holds none of its own locks while it waits for one.
  std::unique_ptr<ServerStore> m_db;
  // Administration, room content and notes; null without them.
  std::unique_ptr<AdminRequests> m_admin;
  const MediaHooks m_mediaHooks;
  const ShareSender m_shareSender;
  const bool m_slave;

  // Session state.
  mutable sys::Mutex m_sessionLock;
  std::map<std::string, PeerPtr> m_controlByName GUARDED_BY(m_sessionLock);
  std::map<const PeerConnection*, RoomEntry> m_roomByConnection GUARDED_BY(m_sessionLock);
  std::map<std::string, std::string> m_numberByName GUARDED_BY(m_sessionLock);
  int32_t m_userCounter GUARDED_BY(m_sessionLock) = 0;
  std::map<const PeerConnection*, LoginState> m_loginByConnection GUARDED_BY(m_sessionLock);
  std::map<std::string, std::string> m_chairmanByRoom GUARDED_BY(m_sessionLock);  // room text -> holder
  // The members the room's chairman gave the floor, and the rooms' modes.
  std::map<std::string, std::set<std::string>> m_floorByRoom GUARDED_BY(m_sessionLock);
  std::map<std::string, int> m_controlModeByRoom GUARDED_BY(m_sessionLock);
  // The members the chairman's document switch names, and the annotation
  // switch the room's chairman last set.
  std::map<std::string, std::set<std::string>> m_documentsByRoom GUARDED_BY(m_sessionLock);
  std::map<std::string, bool> m_annotationByRoom GUARDED_BY(m_sessionLock);
  std::set<std::string> m_lockedRooms GUARDED_BY(m_sessionLock);
  std::vector<WaitingEntry> m_waitingList GUARDED_BY(m_sessionLock);
  // A member's room change into a room that needs its chairman's approval:
  // the room it waits for, by session connection; then the room the
  // chairman let it into, by name, which its next request for that room
  // uses up.
  std::map<const PeerConnection*, std::string> m_changeAwaitingApproval GUARDED_BY(m_sessionLock);
  std::map<std::string, std::string> m_changeApproved GUARDED_BY(m_sessionLock);

  // Whoever counts a room and writes its count holds it (taken before the
  // session lock, never inside it).
  sys::Mutex m_onlineCountLock;

  // One vote operation at a time, so that its checks and its writes see
  // the same votes.
  sys::Mutex m_voteLock;

  SessionGrants m_grants;
  RemoteControlGrants m_remoteControl;

  sys::Mutex m_throttleLock;
  std::map<std::pair<uint32_t, std::string>, std::deque<uint64_t>> m_loginFailures GUARDED_BY(m_throttleLock);

  // Start and stop.
  std::unique_ptr<ListenerSet> m_listeners;
  std::atomic<TcpChannel*> m_channel{nullptr};  // the listeners' second channel while it runs
  sys::WorkerThread m_acceptThread;
  sys::Mutex m_shutdownLock;
  bool m_shutDown GUARDED_BY(m_shutdownLock) = false;
  sys::Mutex m_acceptLock;  // whoever ends the accept thread holds it

  // Version check: the fields below are the version thread's; the stop
  // flag and the running check are guarded by m_versionLock.
  sys::WorkerThread m_versionThread;
  sys::WorkerThread m_startDelayThread;
  sys::Event m_startReady;
  std::atomic<ServerEvents*> m_events{nullptr};
  std::string m_updateSection;   // the product's section of the list
  std::string m_currentVersion;  // the installed version
  std::string m_remoteVersion;   // VERSION of the verified list
  sys::Mutex m_versionLock;
  bool m_versionStopping GUARDED_BY(m_versionLock) = false;
  UpdateCheck* m_runningCheck GUARDED_BY(m_versionLock) = nullptr;
};
