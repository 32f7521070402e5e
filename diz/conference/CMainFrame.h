// The server: every piece of conference state and the logic on it, with no
// window. It owns the settings (DIZ.ini), the log (DIZ_log.txt), the
// database through a ServerStore, the listeners through a ListenerSet, the
// accept thread, the login grants, the control sessions and the rooms.
//
// Receive threads of the control connections call OnControlPacket; the
// control listener calls OnControlConnectionEnded from the accept thread.
// Lock order: m_dbLock, then m_sessionLock, then m_mediaLock; never the
// reverse. docs/diz-threads.md lists what each lock guards.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/IniFile.h"
#include "common/LogFile.h"
#include "common/ProtocolRecords.h"
#include "common/Registry.h"
#include "diz/conference/AdminRequests.h"
#include "diz/conference/ListenerSet.h"
#include "diz/conference/PeerConnection.h"
#include "diz/conference/ServerStore.h"
#include "diz/conference/SessionGrants.h"
#include "sys/Event.h"

class CMainFrame;
class UpdateCheck;
// The one frame of the process; set by the constructor, cleared by the
// destructor.
extern CMainFrame* g_mainFrame;

class CMainFrame {
 public:
  // Fixed ports of the four listeners.
  static constexpr uint16_t kVideoPort = 7204;
  static constexpr uint16_t kFilePort = 7206;
  static constexpr uint16_t kAudioPort = 7202;
  static constexpr uint16_t kControlPort = 7210;
  // Failed logins from one address within kThrottleWindowMs before further
  // logins from it are refused without a check.
  static constexpr int kThrottleFailures = 5;
  static constexpr uint64_t kThrottleWindowMs = 60'000;
  static constexpr size_t kThrottleTableSize = 4096;

  struct Options {
    SessionGrants::Clock monotonicMs;      // grants and the login throttle
    std::function<int64_t()> today;        // local day number of room dates
    std::function<std::string()> nowText;  // "%Y-%m-%d %H:%M:%S" of login records
    bool echoLog = true;                   // log entries also go to standard output
    std::string shareRoot;                 // holds the rooms' share folders ("" = the working directory)
    std::string versionFolder;             // version files and UpdateKey.pem ("" = beside the executable)
    std::string updateList;                // the kept update.txt ("" = update.txt in the program folder)
  };

  // `iniPath` and `logPath` name DIZ.ini and DIZ_log.txt (absolute, or in
  // the program's folder). The store may be null: the server then runs
  // without a database.
  CMainFrame(std::unique_ptr<ServerStore> store, const std::string& iniPath, const std::string& logPath);
  CMainFrame(std::unique_ptr<ServerStore> store, const std::string& iniPath, const std::string& logPath,
             Options options);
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
  // One whole record of a control connection (at least 12 bytes).
  void OnControlPacket(const PeerPtr& connection, const uint8_t* message, size_t length);
  // A control connection ended: its session and its login grant's hold end.
  void OnControlConnectionEnded(const PeerPtr& connection);

  // --- Login and room list
  void OnLogin(const PeerPtr& connection, const ControlPacket& record);
  void SendLoginReply(uint8_t verdict, const PeerPtr& connection, ControlPacket& record,
                      const std::string& token = {});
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
  // Both connections have a room and the room texts are equal. The caller
  // holds the session lock.
  bool IsSameRoom(const PeerConnection* a, const PeerConnection* b) const;
  // Sends to every registered connection in the reference's room (in name
  // order) but the excluded one; collects under the session lock, sends
  // after releasing it.
  void SendToRoom(const void* record, size_t length, const PeerConnection* reference,
                  const PeerConnection* excluded);
  int GetRoomUserCount(int32_t roomId);
  void UpdateOnlineCount(const std::string& roomText, int count);
  bool CanEnterRoom(int32_t roomId);
  std::string GetRoomNameByID(const std::string& roomText);
  std::string GetUserRoomID(const std::string& userName);
  void SendRoomSettings(const std::string& roomText, const PeerPtr& connection);
  // Type 76 from the chairman of a room: locks (byte 41 = 1) or unlocks it.
  void OnLockMeeting(const PeerPtr& connection, const ControlPacket& record);

  // --- Control dispatcher (CMainFrame_Dispatch.cpp)
  // Every control type of a registered session that the login phase does
  // not handle: the rights table decides, then the record is answered or
  // forwarded within the sender's room.
  void DispatchControl(const PeerPtr& connection, const uint8_t* message, size_t length);
  // Type 58 of a registered session (CMainFrame_Votes.cpp); the record
  // holds at least the whole head. Saving and deleting are the chairman's
  // (the dispatcher checks it).
  // --- Room settings (CMainFrame_Rooms.cpp); the room is its id text.
  void SaveControlMode(const std::string& roomText, int value);
  void SaveSoundMode(const std::string& roomText, int value);
  void SaveRoomSettings(const std::string& roomText, int controlMode, int recordMode, int soundMode, int msgMode);

  // --- Shared files of rooms (CMainFrame_Rooms.cpp). Names are GBK.
  // Sends a record on the user's share connection; false when he has none.
  // Set by the media relays before the server starts.
  using ShareSender = std::function<bool(const std::string& userName, const void* record, size_t length)>;
  void SetShareSender(ShareSender sender);
  // A name from the wire that may name a file or folder: not empty, no
  // separator ('/', '\\', ':'), no "..", no leading dot.
  static bool IsPlainFileName(const std::string& name);
  void AddFileShare(const std::string& roomText, const std::string& userName, const std::string& fileName);
  void DeleteFileShare(const std::string& roomText, const std::string& userName, const std::string& fileName);
  void SendFileDownloadNotice(const std::string& userName, const std::string& fileName, const std::string& roomText);
  // After a registration: every pending offer of the user's room again; an
  // offer whose file is gone from the room's folder is deleted.
  void ResendPendingFileNotices(const std::string& userName);
  // The list records of the share folder `folderText`, which must be the
  // room of `userName` (the file connection's user).
  void SendSharedFileList(const std::string& folderText, const PeerPtr& connection, const std::string& userName);

  void OnVoteControl(const PeerPtr& connection, const std::vector<uint8_t>& record, const std::string& userName,
                     const std::string& roomText);

  // --- Rights kept by the server
  // The holder of the chairman right of a room ("" when none).
  std::string GetChairman(const std::string& roomText);
  bool IsChairman(const std::string& roomText, const std::string& userName);
  // A media hello for `name` from `address` belongs to a live grant.
  bool HasLiveGrant(const std::string& name, uint32_t address);
  // A hello (operation 0) on a media connection: accepted for a name with a
  // live grant or a control session from the same address; a refusal is
  // logged. The media connection is then bound to that name.
  bool AcceptMediaHello(const std::string& name, const PeerConnection& connection, uint8_t kind);

  // --- Hooks of the media relays (diz/relay): set before the server starts
  // and cleared once it stopped; empty without the relays. The login reply
  // lists the slave servers (type 85 records) through sendSlaveOffers; a
  // type-85 choice goes to chooseSlave; the end of a control session to
  // releaseSlaveChoice; a registration's user number to userNumber.
  struct MediaHooks {
    std::function<void(const PeerPtr& connection)> sendSlaveOffers;
    std::function<void(const std::string& user, const std::string& slave)> chooseSlave;
    std::function<void(const std::string& user)> releaseSlaveChoice;
    std::function<void(const std::string& user, int32_t number)> userNumber;
  };
  MediaHooks m_mediaHooks;
  // The folder on disk of a room's share folder text (GBK), for the file
  // operations of the media ports.
  std::string ShareFolderPath(const std::string& folderGbk) const { return shareFolderPath(folderGbk); }

  // --- Settings (DIZ.ini, section "DIZ")
  void ReadSettings();
  bool PassWordValidate() const { return m_passWordValidate.load(); }
  void SetPassWordValidate(bool on);
  int WebLogin() const { return m_webLogin; }
  // The start-with-the-session switch: the Run value "TandoraBootRun" (the
  // program's path) is written or deleted, then DIZ.ini BootRun follows.
  void OnToggleBootRun();
  bool BootRun() const { return m_bootRun; }

  // --- Version check (CMainFrame_Version.cpp); started by StartServer.
  // The version thread's check: a verified list that offers a newer
  // version calls the hook, ISOPEN "7" or the withdrawn DELVERSION stops
  // the service (StopThreads). The start-up wait ends with it or after
  // 2500 ms, and only delays the "ready" line of the log.
  void CheckVersion();
  // Set before StartServer by the window: the question, the close and the
  // start of Update. Without one a newer version is only logged.
  void SetNewVersionHook(std::function<void()> hook) { m_newVersionHook = std::move(hook); }
  // Ends the accept thread (and with it new connections); existing
  // connections stay. Safe more than once and from any thread.
  void StopThreads();
  bool StartReady() { return m_startReady.IsSet(); }

  CLogFile& Log() { return m_log; }
  const CIniFile& Ini() const { return *m_ini; }

  // The text as decimal number the way the server reads room texts: an
  // optional sign and the leading digits, 0 when there are none.
  static int32_t TextToInt(const std::string& text);

 private:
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

  void acceptThread();
  void startVersionThreads();
  void stopVersionThreads();
  void sendControlText(const PeerPtr& connection, ControlType type, const std::string& text);
  void refuseRegistration(const PeerPtr& connection, const std::string& name, const char* reason);
  // Name registered for `connection`, or nullptr. Caller holds the session lock.
  const std::string* registeredName(const PeerConnection* connection) const;
  // The session of `name` when it is in room `roomText`, else null. Caller
  // holds the session lock.
  PeerPtr memberInRoom(const std::string& name, const std::string& roomText) const;
  // Sends to the member of that name in the room (under the session lock);
  // false when there is none.
  bool forwardToMember(const std::string& name, const std::string& roomText, const void* record, size_t length);
  // Sends to the sender's room but the member `excludedName`, who must be in
  // it (false otherwise).
  bool forwardToRoomExcept(const std::string& excludedName, const PeerPtr& sender, const std::string& roomText,
                           const void* record, size_t length);
  void saveSettings(const std::string& roomText, const RoomStore::Settings& values,
                    const StoreRoomSettings& defaults);
  std::string shareFolderPath(const std::string& folderGbk) const;
  void endChairmanRight(const std::string& roomText, const std::string& name);
  // Types 101 (on a login connection), 102 and 103 (from the chairman).
  void onWaitingRoomJoin(const PeerPtr& connection, const ControlPacket& record);
  void onWaitingListQuery(const PeerPtr& connection, const std::string& roomText);
  void onWaitingRoomAnswer(const std::string& roomText, const std::vector<uint8_t>& record);
  void answerAdminFailure(const PeerPtr& connection, std::vector<uint8_t>& record);
  bool loginThrottled(uint32_t address);
  void noteLoginFailure(uint32_t address);
  std::string utf8(const std::string& gbk) const;
  std::string gbk(const std::string& utf8) const;
  bool dbOpen() const;

  // Settings.
  std::unique_ptr<CIniFile> m_ini;
  std::atomic<bool> m_passWordValidate{false};
  bool m_isP2PVideo = false;
  bool m_isP2PAudio = false;
  bool m_autoUpdate = false;
  bool m_isHideMainFrame = false;
  bool m_bootRun = false;
  int m_webLogin = 0;
  bool m_isOpenTCP = false;

  CLogFile m_log;
  CRegistry m_registry;
  Options m_clocks;

  // Database: every use holds m_dbLock.
  std::recursive_mutex m_dbLock;
  std::unique_ptr<ServerStore> m_db;
  // Administration, room content and notes; null without the library.
  std::unique_ptr<AdminRequests> m_admin;

  // Session state: m_sessionLock guards every field of this group.
  mutable std::recursive_mutex m_sessionLock;
  std::map<std::string, PeerPtr> m_controlByName;
  std::map<const PeerConnection*, RoomEntry> m_roomByConnection;
  std::map<std::string, std::string> m_numberByName;  // also changed under m_mediaLock
  int32_t m_userCounter = 0;
  std::map<const PeerConnection*, LoginState> m_loginByConnection;
  std::map<std::string, std::string> m_chairmanByRoom;  // room text -> holder
  std::set<std::string> m_lockedRooms;
  std::vector<WaitingEntry> m_waitingList;

  std::shared_mutex m_mediaLock;

  SessionGrants m_grants;
  ShareSender m_shareSender;

  std::mutex m_throttleLock;
  std::map<uint32_t, std::deque<uint64_t>> m_loginFailures;

  // Start and stop.
  std::unique_ptr<ListenerSet> m_listeners;
  sys::Event m_hStopEvent;
  std::thread m_acceptThread;
  std::mutex m_shutdownLock;
  bool m_shutDown = false;
  std::mutex m_acceptLock;  // whoever ends the accept thread holds it

  // Version check: the fields below are the version thread's; the stop
  // flag and the running check are guarded by m_versionLock.
  std::thread m_versionThread;
  std::thread m_startDelayThread;
  sys::Event m_startReady;
  std::function<void()> m_newVersionHook;
  std::string m_updateSection;   // the product's section of the list
  std::string m_currentVersion;  // the installed version
  std::string m_remoteVersion;   // VERSION of the verified list
  std::mutex m_versionLock;
  bool m_versionStopping = false;
  UpdateCheck* m_runningCheck = nullptr;
};
