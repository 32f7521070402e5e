#include "client/protocol/LoginPhase.h"

#include <atomic>
#include <thread>

#include "common/records/ProtocolRecords.h"
#include "common/records/RecordAssembler.h"
#include "kernel/CZqKernel_String.h"
#include "sys/Event.h"
#include "sys/Mutex.h"
#include "transport/CZqNetwork.h"
#include "transport/CZqNetwork_U.h"

namespace {

constexpr char kTimeoutText[] = "登录DIZ服务器超时\n";
constexpr char kWrongPasswordText[] = "密码错误,请重新登陆";
constexpr char kDuplicateNameText[] = "用户名重复,请重新更换用户名登陆";
constexpr char kNoSuchRoomText[] = "会议室不存在";
constexpr char kApprovalRefusedText[] = "主席拒绝了您的入会申请";

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string Utf8(const std::string& gbk) {
  std::string out;
  return CZqKernel_String::Ansi2UTF8(gbk.c_str(), &out) ? out : std::string();
}

template <class T>
std::vector<uint8_t> ToBytes(const T& record) {
  auto b = Bytes(record);
  return {b.begin(), b.end()};
}

}  // namespace

struct LoginPhase::Session {
  // Set by Open before the thread starts; read-only afterwards.
  LoginCredentials credentials;
  LoginTarget target;
  int roomFilter = -1;
  std::unique_ptr<CZqNetwork_U> endpoint;
  sys::Event stop{sys::Event::Reset::Manual};
  sys::Event done{sys::Event::Reset::Manual};
  std::thread thread;

  // The login thread's own.
  RecordAssembler assembler;
  CZqNetwork_U_Stuff batch;
  bool sent = false;

  sys::Mutex eventLock;  // held while an event runs; Stop clears `events` under it
  LoginEvents* events GUARDED_BY(eventLock) = nullptr;

  mutable sys::Mutex lock;  // guards everything below
  CZqNetwork_U_Socket* socket GUARDED_BY(lock) = nullptr;
  std::atomic<int> state{kWaiting};
  std::string error GUARDED_BY(lock);
  std::string userName GUARDED_BY(lock);
  std::string token GUARDED_BY(lock);
  std::vector<RoomEntry> rooms GUARDED_BY(lock);
  std::vector<SlaveDizEntry> slaves GUARDED_BY(lock);
  bool roomAssigned GUARDED_BY(lock) = false;
  int group GUARDED_BY(lock) = 0;
  bool p2pVideo GUARDED_BY(lock) = false;
  bool p2pAudio GUARDED_BY(lock) = false;
  std::string chosenRoomName GUARDED_BY(lock);
  std::optional<AdmissionCode> admission GUARDED_BY(lock);
  bool waiting GUARDED_BY(lock) = false;      // a waiting-room request is outstanding
  bool autoMatched GUARDED_BY(lock) = false;  // automatic login: the settings' room is listed
  bool autoAdmissionSent GUARDED_BY(lock) = false;

  template <class F>
  void Notify(F&& f) {
    sys::MutexLock guard(eventLock);
    if (events) f(*events);
  }

  bool Send(const std::vector<uint8_t>& bytes) {
    CZqNetwork_U_Socket* s;
    {
      sys::MutexLock guard(lock);
      s = socket;
      if (!s) return false;
      s->AddRef();  // the thread may close it meanwhile; this reference keeps it
    }
    const int ok =
        s->Send(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), 1);
    s->Release();
    return ok != 0;
  }

  // The waiting-room request (join) or its withdrawal; an answer counts
  // only while a request is outstanding.
  bool SendWaiting(int room, bool join) {
    std::string name;
    {
      sys::MutexLock guard(lock);
      waiting = join;
      name = userName;
    }
    return Send(WaitingRoomRecord(name, room, join));
  }

  // A failure: state 2 with its text, which goes to the dialog
  // (interactive) or waits in Error() (automatic).
  void Fail(const std::string& text) {
    {
      sys::MutexLock guard(lock);
      error = text;
    }
    state = kFailed;
    if (credentials.automatic) {
      Notify([](LoginEvents& e) { e.OnLoginState(kFailed); });
    } else {
      Notify([&](LoginEvents& e) { e.OnLoginText(text); });
    }
  }

  void LoggedIn() {
    if (state.load() != kWaiting) return;
    state = kLoggedIn;
    Notify([](LoginEvents& e) { e.OnLoginState(kLoggedIn); });
  }

  void Run();
  void OnRecord(const uint8_t* data, size_t size);
  void OnRoomList(const ControlPacketEx& p);
  void OnAdmission(AdmissionCode code);
};

void LoginPhase::Session::Run() {
  const auto start = std::chrono::steady_clock::now();
  if (!stop.WaitFor(std::chrono::milliseconds(10))) {
    for (;;) {
      CZqNetwork_U_Socket* s;
      {
        sys::MutexLock guard(lock);
        s = socket;
      }
      if (!s && std::chrono::steady_clock::now() - start > kLoginTimeout) {
        Fail(kTimeoutText);  // no connection could be made at all
        break;
      }
      if (s) {
        const auto st = s->State();
        if (st == CZqNetwork_U_Socket::STATE_ESTABLISHED && !sent) {
          sent = true;
          {
            sys::MutexLock guard(lock);
            userName = credentials.userName;
          }
          Send(LoginRequestRecord(credentials));
        }
        // What came before a close is read first: a refusal is often the
        // last record before the server closes.
        s->Recv(&batch, 0);
        uint32_t count = 0;
        CZqNetwork_U_Dg** dgs = batch.Dgs(count);
        for (uint32_t i = 0; i < count; ++i)
          if (assembler.Add(dgs[i]->m_nLen, dgs[i]->Payload(), dgs[i]->Last() == 1))
            OnRecord(assembler.data(), assembler.size());
        // A connection that closes is waited for until about a second has
        // passed since the start, then the login has timed out, unless its
        // last records ended it already.
        if (st == CZqNetwork_U_Socket::STATE_CLOSED &&
            std::chrono::steady_clock::now() - start > kLoginTimeout) {
          if (state.load() != kFailed) Fail(kTimeoutText);
          break;
        }
      }
      if (stop.WaitFor(std::chrono::milliseconds(10))) break;
    }
  }
  CZqNetwork_U_Socket* s;
  {
    sys::MutexLock guard(lock);
    s = socket;
    socket = nullptr;
  }
  if (s) endpoint->Close(s);
  endpoint->Quit();
  batch.Free();
  done.Set();
}

void LoginPhase::Session::OnRecord(const uint8_t* data, size_t size) {
  // Every field is read only after the type's length is checked.
  switch (static_cast<ControlType>(data[1])) {
    case ControlType::SlaveDiz: {
      ControlPacketEx p;
      if (!Parse(data, size, p)) return;
      SlaveDizEntry e;
      e.text = Trim(Utf8(GetName(p.address)));
      e.number = p.control.value;
      e.address = Utf8(GetName(p.control.nameA));
      sys::MutexLock guard(lock);
      slaves.push_back(std::move(e));
      return;
    }
    case ControlType::LoginRequest: {
      ControlPacketEx p;
      if (!Parse(data, size, p)) return;
      {
        sys::MutexLock guard(lock);
        p2pVideo = p.isP2PVideo != 0;
        p2pAudio = false;
      }
      // A refusal that carries its own text (at 234: a throttled login's)
      // shows it instead of the verdict's usual one.
      const std::string told = Trim(Utf8(GetName(p.address)));
      if (p.verdict == LoginVerdict::WrongPassword) return Fail(told.empty() ? kWrongPasswordText : told);
      if (p.verdict == LoginVerdict::AlreadyLoggedIn) return Fail(told.empty() ? kDuplicateNameText : told);
      sys::MutexLock guard(lock);
      token = GetSessionToken(p);
      return;
    }
    case ControlType::UserRoomInfo: {
      ControlPacket p;
      if (!Parse(data, size, p)) return;
      {
        sys::MutexLock guard(lock);
        group = p.room;
        roomAssigned = true;
      }
      Notify([&](LoginEvents& e) { e.OnStoredRoom(p.room); });
      return;
    }
    case ControlType::WaitingRoomAnswer: {
      ControlPacket p;
      if (!Parse(data, size, p)) return;
      bool wasWaiting;
      {
        sys::MutexLock guard(lock);
        wasWaiting = waiting;
        waiting = false;
      }
      if (!wasWaiting) return;
      const bool admitted = p.p41 != 0;
      if (credentials.automatic) {
        if (admitted)
          LoggedIn();
        else
          Fail(kApprovalRefusedText);
      }
      Notify([&](LoginEvents& e) { e.OnWaitingRoomAnswer(admitted); });
      return;
    }
    case ControlType::RoomJoin: {
      ControlPacket p;
      if (!Parse(data, size, p)) return;
      OnAdmission(static_cast<AdmissionCode>(p.p41));
      return;
    }
    case ControlType::RoomList: {
      ControlPacketEx p;
      if (!Parse(data, size, p)) return;
      OnRoomList(p);
      return;
    }
    default:
      return;  // 46 and the rest are not for the login phase
  }
}

void LoginPhase::Session::OnRoomList(const ControlPacketEx& p) {
  if (p.control.p41 != 0) {  // the end of the list
    if (credentials.automatic && state.load() == kWaiting) {
      bool matched;
      int room;
      {
        sys::MutexLock guard(lock);
        matched = autoMatched;
        room = group;
        autoAdmissionSent = matched;
      }
      // The server decides the room: the automatic login asks for it.
      if (!matched)
        Fail(kNoSuchRoomText);
      else
        Send(AdmissionRecord(room, credentials.roomPassword));
    }
    Notify([](LoginEvents& e) { e.OnRoomListComplete(); });
    return;
  }
  const RoomListEntry r = ReadRoomListEntry(p);
  RoomEntry e;
  e.name = Utf8(r.roomName);
  e.id = r.roomId;
  e.onlineCount = r.onlineCount;
  e.accessMode = r.isPW;
  e.password = Utf8(GetName(p.roomPassword));
  e.networkClass = r.networkType;
  e.videoBitRate = r.limitVideo;
  e.fileBandwidth = r.limitFile;
  e.locked = r.locked ? p.locked : 0;
  e.maxMembers = r.attendNum;
  e.postUserName = Utf8(r.postUsername);

  // Listed before the automatic login's verdict on it: whoever hears of
  // the failure finds the room in the list.
  int room;
  {
    sys::MutexLock guard(lock);
    room = group;
    if (roomFilter == -1 || roomFilter == e.id) rooms.push_back(e);
  }
  if (credentials.automatic && e.id == room) {
    if (e.maxMembers > 0 && e.onlineCount >= e.maxMembers) {
      Fail(LoginPhase::kRoomFullText);
    } else {
      {
        sys::MutexLock guard(lock);
        autoMatched = true;
        chosenRoomName = e.name;
      }
      Notify([&](LoginEvents& ev) { ev.OnAutoRoomMatched(e); });
    }
  }
}

void LoginPhase::Session::OnAdmission(AdmissionCode code) {
  bool automaticAnswer;
  {
    sys::MutexLock guard(lock);
    admission = code;
    automaticAnswer = credentials.automatic && autoAdmissionSent;
  }
  if (automaticAnswer) {
    if (code == AdmissionCode::Admitted) {
      LoggedIn();
    } else if (code == AdmissionCode::NeedsApproval) {
      int room;
      {
        sys::MutexLock guard(lock);
        room = group;
      }
      SendWaiting(room, true);
    } else {
      Fail(AdmissionText(code));
    }
  }
  Notify([&](LoginEvents& e) { e.OnAdmissionAnswer(code); });
}

// ---------------------------------------------------------------------------

LoginPhase::LoginPhase(LoginEvents* events) : m_events(events) {}

LoginPhase::~LoginPhase() { Stop(); }

bool LoginPhase::Open(const LoginTarget& target, const LoginCredentials& credentials, int roomFilter) {
  Stop();
  auto s = std::make_shared<Session>();
  s->credentials = credentials;
  s->target = target;
  s->roomFilter = roomFilter;
  {
    // No thread runs yet: the locks only say what guards the fields.
    sys::MutexLock guard(s->lock);
    s->group = target.group;
  }
  {
    sys::MutexLock guard(s->eventLock);
    s->events = m_events;
  }
  s->endpoint = std::make_unique<CZqNetwork_U>();
  sockaddr_in local{};
  CZqNetwork::IPPort2Addr(nullptr, 0, &local);
  if (!s->endpoint->Init(&local)) return false;
  sockaddr_in remote{};
  CZqNetwork::IPPort2Addr(target.serverAddress.c_str(), target.controlPort, &remote);
  {
    sys::MutexLock guard(s->lock);
    s->socket = s->endpoint->Connect(&remote, nullptr, 0, 0, 0);
  }
  // The thread holds the session: what it uses lives as long as it runs.
  s->thread = std::thread([s] { s->Run(); });
  m_session = std::move(s);
  return true;
}

bool LoginPhase::Stop(std::chrono::milliseconds timeout) {
  const std::shared_ptr<Session> s = m_session;
  if (!s || !s->thread.joinable()) return true;
  s->stop.Set();
  const bool ended =
      timeout == std::chrono::milliseconds::max() ? (s->done.Wait(), true) : s->done.WaitFor(timeout);
  if (ended) {
    s->thread.join();
    return true;
  }
  {
    sys::MutexLock guard(s->eventLock);
    s->events = nullptr;
  }
  s->thread.detach();
  return false;
}

bool LoginPhase::Running() const { return m_session && !m_session->done.IsSet(); }

bool LoginPhase::ResendLoginRequest() {
  return m_session && m_session->Send(LoginRequestRecord(m_session->credentials));
}

bool LoginPhase::ResendLoginRequest(const LoginCredentials& credentials) {
  if (!m_session) return false;
  LoginCredentials c = credentials;
  c.automatic = m_session->credentials.automatic;
  {
    sys::MutexLock guard(m_session->lock);
    m_session->userName = c.userName;
  }
  return m_session->Send(LoginRequestRecord(c));
}

bool LoginPhase::SendWaitingRoomRequest(int roomId) {
  return m_session && m_session->SendWaiting(roomId, true);
}

bool LoginPhase::CancelWaitingRoomRequest(int roomId) {
  return m_session && m_session->SendWaiting(roomId, false);
}

bool LoginPhase::RequestAdmission(int roomId, std::string_view roomPassword) {
  return m_session && m_session->Send(AdmissionRecord(roomId, roomPassword));
}

bool LoginPhase::SendSlaveChoice(std::string_view slaveAddress) {
  return m_session && m_session->Send(SlaveChoiceRecord(UserName(), slaveAddress));
}

#define LOGIN_GETTER(Type, Name, field, fallback) \
  Type LoginPhase::Name() const {                 \
    if (!m_session) return fallback;              \
    sys::MutexLock guard(m_session->lock);        \
    return m_session->field;                      \
  }
LOGIN_GETTER(std::string, Error, error, {})
LOGIN_GETTER(std::string, UserName, userName, {})
LOGIN_GETTER(std::string, SessionToken, token, {})
LOGIN_GETTER(std::vector<RoomEntry>, Rooms, rooms, {})
LOGIN_GETTER(std::vector<SlaveDizEntry>, Slaves, slaves, {})
LOGIN_GETTER(bool, RoomAssigned, roomAssigned, false)
LOGIN_GETTER(int, Group, group, 0)
LOGIN_GETTER(bool, P2pVideo, p2pVideo, false)
LOGIN_GETTER(bool, P2pAudio, p2pAudio, false)
LOGIN_GETTER(std::string, ChosenRoomName, chosenRoomName, {})
LOGIN_GETTER(std::optional<AdmissionCode>, Admission, admission, std::nullopt)
#undef LOGIN_GETTER

int LoginPhase::State() const { return m_session ? m_session->state.load() : kWaiting; }

std::vector<uint8_t> LoginPhase::LoginRequestRecord(const LoginCredentials& c) {
  ControlPacket p(c.automatic ? ControlType::LoginNoCheck : ControlType::LoginRequest);
  SetNameUtf8(p.nameA, c.userName);
  p.p41 = c.role != 0 ? 1 : 0;
  p.room = 1;
  SetNameUtf8(p.nameB, c.password);
  return ToBytes(p);
}

std::vector<uint8_t> LoginPhase::WaitingRoomRecord(std::string_view userNameUtf8, int roomId, bool join) {
  ControlPacket p(ControlType::WaitingRoomJoin);
  SetNameUtf8(p.nameA, userNameUtf8);
  p.p41 = join ? 1 : 0;
  p.room = static_cast<uint8_t>(roomId & 0xFF);
  return ToBytes(p);
}

std::vector<uint8_t> LoginPhase::AdmissionRecord(int roomId, std::string_view roomPasswordUtf8) {
  return ToBytes(MakeRoomJoin(std::to_string(roomId), CZqKernel_String::UTF82Ansi(roomPasswordUtf8)));
}

bool LoginPhase::ProbeServer(const std::string& address, uint16_t port) {
  CZqNetwork_U endpoint;
  sockaddr_in local{};
  CZqNetwork::IPPort2Addr(nullptr, 0, &local);
  if (!endpoint.Init(&local)) return false;
  sockaddr_in remote{};
  if (!CZqNetwork::IPPort2Addr(address.c_str(), port, &remote)) return false;
  CZqNetwork_U_Socket* s = endpoint.Connect(&remote, nullptr, 0, 0, 1);
  const bool established = s && s->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED;
  if (s) endpoint.Close(s);
  endpoint.Quit();
  return established;
}

std::vector<uint8_t> LoginPhase::SlaveChoiceRecord(std::string_view userNameUtf8,
                                                   std::string_view slaveAddress) {
  ControlPacket p(ControlType::SlaveDiz);
  SetNameUtf8(p.nameA, userNameUtf8);
  SetNameUtf8(p.nameB, slaveAddress);
  return ToBytes(p);
}

const char* LoginPhase::AdmissionText(AdmissionCode code) {
  switch (code) {
    case AdmissionCode::Admitted:
      return "";
    case AdmissionCode::WrongPassword:
      return "会议室密码错误";
    case AdmissionCode::Locked:
      return "会议室被锁定";
    case AdmissionCode::Full:
      return LoginPhase::kRoomFullText;
    case AdmissionCode::OutsideDates:
      return "不在会议室的有效日期内";
    case AdmissionCode::NeedsApproval:
      return "需要主席审批";
  }
  return "会议室不存在";
}
