// The client's login phase on its temporary control connection: the login
// thread connects, sends the login request once the connection is up, joins
// the server's records and files them: the verdict (and the session token
// it carries), the user's stored room, the slave-DIZ entries, the room list,
// the answers to room admission and to the waiting-room requests. The room
// dialogs send the admission request and the two waiting-room requests on
// the same connection.
//
// What the window must see arrives through LoginEvents, called on the login
// thread; an implementation only posts (never waits on the window thread),
// so the login thread can always be stopped. The collected lists are read
// through the getters, from any thread.
//
// Stop with a time-out never frees what the thread still uses: the thread
// shares its state (endpoint, connection, buffer) and keeps it alive until
// it ends; from the stop on it calls no event any more.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/records/ControlTypes.h"

// One room of the server's room list (texts UTF-8). Our server sends no
// room password: `password` stays empty and `accessMode` tells whether the
// room has one; the server decides admission.
struct RoomEntry {
  std::string name;
  int id = 0;
  int onlineCount = 0;
  std::string accessMode;  // "1" password, "2" chairman's approval, "3" both
  std::string password;
  int networkClass = 0;
  int videoBitRate = 0;
  int fileBandwidth = 0;
  uint8_t locked = 0;
  int maxMembers = 0;  // 0 or less: no limit
  std::string postUserName;
};

struct SlaveDizEntry {
  std::string text;  // display text, blanks trimmed
  int spare = 0;
  int number = 0;
  std::string address;
};

// What the login dialog holds when the login starts.
struct LoginCredentials {
  std::string userName;  // UTF-8
  std::string password;
  int role = 0;              // not 0: chairman
  std::string roomPassword;  // automatic login: the room password given
  bool automatic = false;    // failures go to Error(), the request is a 57
};

struct LoginTarget {
  std::string serverAddress;  // dotted IPv4
  uint16_t controlPort = 7210;
  int group = 1;  // the settings' room number
};

class LoginEvents {
 public:
  virtual ~LoginEvents() = default;
  // A failure text for the open login dialog (interactive login); the
  // dialog shows it and enables its login button again.
  virtual void OnLoginText(const std::string& /*utf8*/) {}
  // Automatic login: the state moved to 1 (logged in) or 2 (failed, Error()).
  virtual void OnLoginState(int /*state*/) {}
  // The server's stored room of the user (the settings' room number).
  virtual void OnStoredRoom(int /*room*/) {}
  // Automatic login: the room of the settings' room number is listed; its
  // name is the chosen room's and its network class applies.
  virtual void OnAutoRoomMatched(const RoomEntry& /*room*/) {}
  // The room list is complete: the login dialog ends.
  virtual void OnRoomListComplete() {}
  virtual void OnAdmissionAnswer(AdmissionCode /*code*/) {}
  // Only while a waiting-room request is outstanding.
  virtual void OnWaitingRoomAnswer(bool /*admitted*/) {}
};

class LoginPhase {
 public:
  enum StateValue : int { kWaiting = 0, kLoggedIn = 1, kFailed = 2 };
  static constexpr auto kLoginTimeout = std::chrono::milliseconds(1000);
  // The text of a room that holds its maximum of members, whether the
  // server says so or the room list shows it.
  static constexpr char kRoomFullText[] = "会议室超过设定的最大人数";

  explicit LoginPhase(LoginEvents* events = nullptr);
  ~LoginPhase();  // stops the thread and waits for it
  LoginPhase(const LoginPhase&) = delete;
  LoginPhase& operator=(const LoginPhase&) = delete;

  // Opens the login connection (without waiting) and starts the login
  // thread; a running one is stopped first. False when the endpoint cannot
  // be opened. `roomFilter` other than -1 lists only that room.
  bool Open(const LoginTarget& target, const LoginCredentials& credentials, int roomFilter = -1);
  // Asks the thread to end and waits up to `timeout`; true when it ended.
  bool Stop(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());
  bool Running() const;

  // The senders of the room dialogs, on the open connection; false when
  // none is open.
  bool ResendLoginRequest();
  // The same with the name, password and role the dialog holds now (the
  // user may have changed them after a refusal); the name becomes UserName().
  bool ResendLoginRequest(const LoginCredentials& credentials);
  bool SendWaitingRoomRequest(int roomId);
  bool CancelWaitingRoomRequest(int roomId);
  bool RequestAdmission(int roomId, std::string_view roomPassword);
  // The slave DIZ the user chose (type 85): the login's user name and the
  // slave's address.
  bool SendSlaveChoice(std::string_view slaveAddress);

  int State() const;
  std::string Error() const;
  std::string UserName() const;
  std::string SessionToken() const;  // from the accepted verdict
  std::vector<RoomEntry> Rooms() const;
  std::vector<SlaveDizEntry> Slaves() const;
  bool RoomAssigned() const;
  int Group() const;  // the settings' room number, or the stored room the server sent
  bool P2pVideo() const;
  bool P2pAudio() const;
  std::string ChosenRoomName() const;
  std::optional<AdmissionCode> Admission() const;

  // Connects from an endpoint of its own to `address`:`port` and closes
  // again; true when the connection was established. Blocks up to the
  // transport's connect time-out: never on the window thread.
  static bool ProbeServer(const std::string& address, uint16_t port);

  // The records the client sends, as bytes.
  static std::vector<uint8_t> LoginRequestRecord(const LoginCredentials& credentials);
  static std::vector<uint8_t> WaitingRoomRecord(std::string_view userNameUtf8, int roomId, bool join);
  static std::vector<uint8_t> AdmissionRecord(int roomId, std::string_view roomPasswordUtf8);
  static std::vector<uint8_t> SlaveChoiceRecord(std::string_view userNameUtf8, std::string_view slaveAddress);
  // The text of a refused admission.
  static const char* AdmissionText(AdmissionCode code);

 private:
  struct Session;
  std::shared_ptr<Session> m_session;
  LoginEvents* m_events;
};
