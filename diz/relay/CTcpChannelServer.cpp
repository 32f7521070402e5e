// The second channel's transport: start and stop, the accept thread with
// its clean-up, the probe listener, the dispatch table and the login.
#include "diz/relay/CTcpChannelServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "diz/conference/CMainFrame.h"
#include "kernel/CZqKernel_String.h"
#include "sys/Tick.h"
#include "transport/CZqNetwork.h"
#include "transport/CZqNetwork_U_Socket.h"

using namespace tcpchannel;

namespace {

std::string utf8(const std::string& gbk) { return CZqKernel_String::Ansi2UTF8(gbk); }

}  // namespace

CTcpChannelServer::CTcpChannelServer(CMainFrame& frame, MediaRelay& relay, Options options)
    : m_frame(frame), m_relay(relay), m_options(options) {}

CTcpChannelServer::~CTcpChannelServer() { Stop(); }

bool CTcpChannelServer::Start(uint16_t port) {
  if (m_started) return true;
  sockaddr_in local{};
  CZqNetwork::IPPort2Addr(nullptr, port, &local);
  if (!m_endpoint.Init(&local)) return false;
  m_endpoint.Listen(1);
  m_started = true;
  m_port = port;
  m_stopping = false;
  m_acceptThread.Start([this](sys::WorkerThread& self) { acceptThread(self); });
  if (m_options.probePort) m_probeThread.Start([this](sys::WorkerThread& self) { probeThread(self); });
  return true;
}

void CTcpChannelServer::Stop() {
  if (!m_started) return;
  m_started = false;
  m_stopping = true;
  m_acceptThread.Stop();
  m_probeThread.Stop();
  m_endpoint.Listen(0);
  std::map<int32_t, ClientPtr> clients;
  {
    sys::MutexLock lock(m_lock);
    clients.swap(m_clients);
    m_clientCount = 0;
  }
  // Closing a connection ends its threads: a receive waiting for data and
  // a send waiting for room both return, whatever the peer does.
  for (auto& [id, client] : clients) closeConnection(*client);
  for (auto& [id, client] : clients) client->Join();
  clients.clear();
  m_endpoint.Quit();
  m_port = 0;
}

size_t CTcpChannelServer::ConnectionCount() {
  sys::ReaderLock lock(m_lock);
  return m_clients.size();
}

void CTcpChannelServer::closeConnection(CTcpChannelClient& client) {
  client.Quit();
  if (!client.m_connectionClosed.exchange(true)) m_endpoint.Close(client.Socket());
}

void CTcpChannelServer::ConnectionFailed(CTcpChannelClient& client) {
  if (!m_stopping) m_frame.Log().Write("TCP通道连接%s发送失败，连接关闭", client.Describe());
  closeConnection(client);
  Wake();
}

void CTcpChannelServer::NoteQueueFull(CTcpChannelClient& client, bool media) {
  if (!media) m_frame.Log().Write("TCP通道连接%s的发送队列已满，丢弃记录", client.Describe());
}

void CTcpChannelServer::acceptThread(sys::WorkerThread& self) {
  while (!self.StopRequested()) {
    acceptNew();
    housekeeping();
    m_wake.WaitFor(std::chrono::milliseconds(10));
  }
}

void CTcpChannelServer::acceptNew() {
  // Clients of this channel may speak the transport without its address
  // proof, so a connection is taken in when it is accepted; what strangers
  // may hold is bounded by address and by time instead (takeIn,
  // housekeeping).
  const uint32_t now = sys::TickCount32();
  uint32_t count = 0;
  CZqNetwork_U_Socket** accepted = m_endpoint.Accepts(count);
  for (uint32_t i = 0; i < count; ++i) takeIn(accepted[i], now);
}

void CTcpChannelServer::takeIn(CZqNetwork_U_Socket* socket, uint32_t now) {
  const sockaddr_in a = socket->RemoteAddr();
  const uint32_t ip = ntohl(a.sin_addr.s_addr);
  size_t held = 0, strangersHere = 0;
  // The connections that may make room (of the address, of all), best
  // first: not logged in and no login being checked; of those the ones
  // whose peers never proved their address, then those refused before
  // (their verdict given some time ago, then lately), then those that have
  // not sent a login yet; the oldest first. A member's new connection thus
  // goes last, and repeating wrong logins keeps no place.
  ClientPtr roomHere, roomAll;
  int rankHere = 4, rankAll = 4;
  {
    sys::ReaderLock lock(m_lock);
    for (const auto& [id, c] : m_clients) {  // ids grow with acceptance: oldest first
      if (c->Quitting()) continue;
      ++held;
      if (c->m_loggedIn) continue;
      const bool same = c->Address() == ip;
      strangersHere += same ? 1 : 0;
      if (c->m_loginPending) continue;
      const uint32_t refused = c->m_firstVerdictAt.load();
      const bool verdictOnItsWay =
          refused && static_cast<int32_t>(now - refused) < static_cast<int32_t>(m_options.verdictGraceMs);
      const int rank = !c->PeerProven() ? 0 : !refused ? 3 : verdictOnItsWay ? 2 : 1;
      if (rank < rankAll) {
        roomAll = c;
        rankAll = rank;
      }
      if (same && rank < rankHere) {
        roomHere = c;
        rankHere = rank;
      }
    }
  }
  ClientPtr room;
  const char* why = nullptr;
  if (strangersHere >= m_options.maxStrangersPerAddress) {
    room = roomHere;
    why = "来自同一地址的未登录连接太多";
  } else if (held >= m_options.maxConnections) {
    room = roomAll;
    why = "TCP通道连接已满";
  }
  if (why) {
    if (!room) {
      m_frame.Log().Write("%s，关闭来自%d.%d.%d.%d的连接", why, static_cast<int>(ip >> 24),
                          static_cast<int>((ip >> 16) & 255), static_cast<int>((ip >> 8) & 255),
                          static_cast<int>(ip & 255));
      m_endpoint.Close(socket);
      return;
    }
    m_frame.Log().Write("%s，关闭未登录的连接%s", why, room->Describe());
    closeConnection(*room);
    Wake();
  }
  const int32_t id = m_nextId++;
  if (m_nextId <= 0) m_nextId = kFirstId;
  auto client = std::make_shared<CTcpChannelClient>(*this, id, socket, now);
  {
    sys::MutexLock lock(m_lock);
    m_clients[id] = client;
    m_clientCount = static_cast<int>(m_clients.size());
  }
  client->Start();
}

void CTcpChannelServer::housekeeping() {
  const uint32_t now = sys::TickCount32();
  std::vector<ClientPtr> ended, strangers, silent;
  {
    sys::ReaderLock lock(m_lock);
    for (const auto& [id, c] : m_clients) {
      if (c->Finished()) {
        ended.push_back(c);
        continue;
      }
      if (c->Quitting()) continue;
      if (!c->m_loggedIn && !c->m_loginPending &&
          static_cast<int32_t>(now - c->m_strangerSince.load()) >=
              static_cast<int32_t>(m_options.loginDeadlineMs))
        strangers.push_back(c);
      const uint32_t deadline = c->m_aliveDeadline.load();
      if (deadline && static_cast<int32_t>(now - deadline) >= 0) {
        if (c->m_aliveAnswered)
          c->m_aliveDeadline = 0;
        else
          silent.push_back(c);
      }
    }
  }
  for (const ClientPtr& c : strangers) {
    m_frame.Log().Write("TCP通道连接%s在%d毫秒内没有登录，已关闭", c->Describe(),
                        static_cast<int>(m_options.loginDeadlineMs));
    closeConnection(*c);
  }
  for (const ClientPtr& c : silent) {
    m_frame.Log().Write("TCP通道用户%s没有应答在线检查，已关闭", utf8(sessionOf(*c).name));
    closeConnection(*c);
  }
  for (const ClientPtr& c : ended) removeClient(c);
}

void CTcpChannelServer::removeClient(const ClientPtr& client) {
  Session s;
  {
    sys::MutexLock lock(m_lock);
    auto it = m_clients.find(client->Id());
    if (it == m_clients.end() || it->second != client) return;
    s = Session{client->m_userName,   client->m_roomId, client->m_loggedIn,
                client->m_isChairman, client->m_userId, client->m_deptId};
    m_clients.erase(it);
    m_clientCount = static_cast<int>(m_clients.size());
  }
  closeConnection(*client);
  client->Join();
  adminEnded(*client);
  if (s.roomId >= 0) {
    forgetMediaOf(*client, s.name);
    announceDeparture(client->Id(), s.name, s.roomId);
    if (s.chairman) m_frame.ReleaseChairman(s.roomId, s.name);
  }
  if (s.loggedIn) m_frame.Log().Write("TCP通道用户%s已经离开", utf8(s.name));
}

size_t CTcpChannelServer::loggedInBesides(const CTcpChannelClient& client) {
  size_t n = 0;
  for (const auto& [id, c] : m_clients)
    if (c.get() != &client && c->m_loggedIn) ++n;
  return n;
}

CTcpChannelServer::Session CTcpChannelServer::sessionOf(const CTcpChannelClient& client) {
  sys::ReaderLock lock(m_lock);
  return Session{client.m_userName,   client.m_roomId, client.m_loggedIn,
                 client.m_isChairman, client.m_userId, client.m_deptId};
}

int CTcpChannelServer::sendToClients(const std::vector<uint8_t>& record,
                                     const std::function<bool(const CTcpChannelClient&)>& match) {
  int reached = 0;
  sys::ReaderLock lock(m_lock);
  for (const auto& [id, c] : m_clients) {
    if (!c->m_loggedIn || !match(*c)) continue;
    c->PushSend(record);
    ++reached;
  }
  return reached;
}

int CTcpChannelServer::RoomUserCount(int32_t roomId) {
  int n = 0;
  sys::ReaderLock lock(m_lock);
  for (const auto& [id, c] : m_clients)
    if (c->m_loggedIn && c->m_roomId == roomId) ++n;
  return n;
}

bool CTcpChannelServer::IsLoggedIn(const std::string& name) {
  ClientPtr holder;
  {
    sys::ReaderLock lock(m_lock);
    for (const auto& [id, c] : m_clients)
      if (c->m_loggedIn && c->m_userName == name && !c->Quitting()) {
        holder = c;
        break;
      }
  }
  if (holder) StartAliveCheck(*holder);
  return holder != nullptr;
}

void CTcpChannelServer::StartAliveCheck(CTcpChannelClient& client) {
  if (!client.m_answersAlive || client.Quitting()) return;
  uint32_t deadline = sys::TickCount32() + m_options.aliveWaitMs;
  if (deadline == 0) deadline = 1;
  // A check that runs and has not been answered yet goes on; one already
  // answered gives way to a new one (the peer may have died since).
  uint32_t running = client.m_aliveDeadline.load();
  if (running && !client.m_aliveAnswered) return;
  if (!client.m_aliveDeadline.compare_exchange_strong(running, deadline)) return;
  client.m_aliveAnswered = false;
  for (int i = 0; i < 3; ++i) client.PushSend(MakeSignal(TcpType::Alive));
  Wake();
}

// --- The probe listener: it takes what connects to it and closes it at
// once, so that nobody can use up the server's descriptors through it.
void CTcpChannelServer::probeThread(sys::WorkerThread& self) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::fputs("初始化套接字库失败！\n", stdout);
    return;
  }
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(m_options.probePort);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::fputs("套接字绑定失败！\n", stdout);
    ::close(fd);
    return;
  }
  std::fputs("套接字绑定成功！\n", stdout);
  if (::listen(fd, SOMAXCONN) != 0) {
    std::fputs("设置监听状态失败！\n", stdout);
    ::close(fd);
    return;
  }
  std::fputs("设置监听状态成功！\n服务端正在监听连接，请稍候....\n", stdout);
  std::fflush(stdout);
  while (!self.StopRequested()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c >= 0)
      ::close(c);
    else if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)
      std::fputs("连接失败！\n", stdout);
  }
  ::close(fd);
}

// --- Dispatch

#define H(f) &CTcpChannelServer::f
const CTcpChannelServer::Entry CTcpChannelServer::kTable[] = {
    {TcpType::Login, Need::Anyone, 0, H(onLogin)},
    {TcpType::Ignored, Need::Anyone, 0, H(onIgnored)},
    {TcpType::Alive, Need::Anyone, 0, H(onAlive)},
    {TcpType::EnterRoom, Need::LoggedIn, 4, H(onEnterRoom)},
    {TcpType::Text, Need::InRoom, 0, H(onText)},
    {TcpType::ViewSyncRoom, Need::InRoom, 76, H(onViewSyncRoom)},
    {TcpType::ViewSyncUser, Need::InRoom, 72, H(onViewSyncUser)},
    {TcpType::VideoSync, Need::InRoom, 76, H(onVideoSync)},
    {TcpType::PeerRelay41, Need::InRoom, 48, H(onPeerRelay41)},
    {TcpType::ModeChange, Need::InRoom, 76, H(onModeChange)},
    {TcpType::RaiseHand, Need::InRoom, 40, H(onRaiseHand)},
    {TcpType::RaiseHandReply, Need::InRoom, 40, H(onRaiseHandReply)},
    {TcpType::PeerRelay46, Need::InRoom, 76, H(onPeerRelay)},
    {TcpType::PeerRelay61, Need::InRoom, 76, H(onPeerRelay)},
    {TcpType::RoomNotice, Need::InRoom, 76, H(onRoomNotice)},
    {TcpType::Video, Need::InRoom, 0, H(onMediaData)},
    {TcpType::Audio, Need::InRoom, 0, H(onMediaData)},
    {TcpType::Screen, Need::InRoom, 0, H(onMediaData)},
    {TcpType::ShareData, Need::InRoom, 0, H(onMediaData)},
    {TcpType::Subscribe, Need::InRoom, 36, H(onSubscribe)},
    {TcpType::Unsubscribe, Need::InRoom, 36, H(onUnsubscribe)},
    {TcpType::UnsubscribeVideo, Need::InRoom, 36, H(onUnsubscribeAll)},
    {TcpType::OwnMediaRequest, Need::InRoom, 76, H(onOwnMedia)},
    {TcpType::MovieAnnounce, Need::InRoom, 40, H(onMovieAnnounce)},
    {TcpType::MovieWatch, Need::InRoom, 40, H(onMovieWatch)},
    {TcpType::MovieControl, Need::InRoom, 0, H(onMovieControl)},
    {TcpType::MovieVideo, Need::InRoom, 0, H(onMovieData)},
    {TcpType::MovieAudio, Need::InRoom, 0, H(onMovieData)},
    {TcpType::MovieStop, Need::InRoom, 0, H(onMovieStop)},
    {TcpType::FileList, Need::InRoom, 408, H(onFileList)},
    {TcpType::Upload, Need::InRoom, 0, H(onUpload)},
    {TcpType::Download, Need::InRoom, 408, H(onDownload)},
    {TcpType::DeleteFile, Need::InRoom, 408, H(onDeleteFile)},
    {TcpType::CancelDownload, Need::InRoom, 0, H(onCancelDownload)},
    {TcpType::FileOffer, Need::InRoom, 0, H(onFileOffer)},
    {TcpType::ChangePassword, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::AdminPasswordChange, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::Departments, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::Users, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::Rooms, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::AdminCheck, Need::LoggedIn, 60, H(onAdmin)},
    {TcpType::UserAdd, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::UserDelete, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::UserUpdate, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::RoomAdd, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::RoomDelete, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::RoomUpdate, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::DeptAdd, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::DeptDelete, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::DeptUpdate, Need::LoggedIn, 0, H(onAdmin)},
    {TcpType::SignAdd, Need::InRoom, 0, H(onAdmin)},
    {TcpType::SignList, Need::InRoom, 0, H(onAdmin)},
    {TcpType::SignDelete, Need::InRoom, 0, H(onAdmin)},
    {TcpType::Membership, Need::LoggedIn, 0, H(onMembership)},
    {TcpType::RoomContent, Need::LoggedIn, 0, H(onRoomContent)},
    {TcpType::RoomContentUpdate, Need::LoggedIn, 0, H(onRoomContent)},
    {TcpType::NoteLoad, Need::InRoom, 0, H(onNote)},
    {TcpType::NoteSave, Need::InRoom, 0, H(onNote)},
    {TcpType::Votes, Need::InRoom, 0, H(onVote)},
    {TcpType::OpenVotes, Need::InRoom, 0, H(onVote)},
    {TcpType::VoteDelete, Need::InRoom, 0, H(onVote)},
    {TcpType::VoteSave, Need::InRoom, 0, H(onVote)},
    {TcpType::VoteSaveAgain, Need::InRoom, 0, H(onVote)},
    {TcpType::Ballot, Need::InRoom, 0, H(onVote)},
    {TcpType::VoteResult, Need::InRoom, 0, H(onVote)},
};
#undef H

const CTcpChannelServer::Entry* CTcpChannelServer::findEntry(uint8_t type) {
  for (const Entry& e : kTable)
    if (static_cast<uint8_t>(e.type) == type) return &e;
  return nullptr;
}

int32_t CTcpChannelServer::OnMessage(CTcpChannelClient& client, uint8_t type, const uint8_t* body,
                                     size_t size) {
  client.m_aliveAnswered = true;
  if (type == static_cast<uint8_t>(TcpType::Exit)) return -1;
  const Entry* entry = findEntry(type);
  if (!entry) return 1;
  if (entry->exactSize && size != entry->exactSize) return 1;
  if (entry->need != Need::Anyone) {
    const Session s = sessionOf(client);
    if (!s.loggedIn || (entry->need == Need::InRoom && s.roomId < 0)) return 1;
  }
  (this->*entry->handler)(client, body, size);
  return 1;
}

void CTcpChannelServer::onAlive(CTcpChannelClient& client, const uint8_t*, size_t) {
  client.m_answersAlive = true;
}

// --- Login (record 15: name at 0, password at 30, optional '1' at 60).
void CTcpChannelServer::onLogin(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  if (size != 60 && size != 61) return;
  // Checked now: the connection is not closed for want of a login until
  // some seconds after its verdict.
  client.m_loginPending = true;
  struct Verdict {
    CTcpChannelClient& c;
    ~Verdict() {
      c.m_strangerSince = sys::TickCount32();
      c.m_loginPending = false;
    }
  } verdict{client};
  const std::string name = NameAt(body, size, 0);
  const std::string password = NameAt(body, size, 30);
  const bool chairmanAsked = size == 61 && body[60] == '1';
  const std::string who = utf8(name);
  auto refuse = [&](TcpType record, const char* why) {
    m_frame.Log().Write("拒绝TCP通道登录: 用户%s 来自%s %s", who, client.Describe(), why);
    client.PushSend(MakeSignal(record));
    const uint32_t now = sys::TickCount32();
    uint32_t none = 0;
    client.m_firstVerdictAt.compare_exchange_strong(none, now ? now : 1);
  };
  if (name.empty()) return refuse(TcpType::WrongPassword, "没有用户名");
  if (m_frame.NameHeldOnControl(name)) return refuse(TcpType::NameInUse, "已经登录");
  ClientPtr holder;
  {
    sys::ReaderLock lock(m_lock);
    if (loggedInBesides(client) >= m_options.maxLoggedIn)
      return refuse(TcpType::TooManyConnections, "TCP通道连接太多");
    for (const auto& [id, c] : m_clients)
      if (c->m_loggedIn && c->m_userName == name) {
        holder = c;
        break;
      }
  }
  if (holder) {
    refuse(TcpType::NameInUse, "已经在TCP通道登录");
    if (holder.get() != &client) StartAliveCheck(*holder);
    return;
  }
  // Wrong passwords count against the name at the peer's address only when
  // the peer receives there: otherwise anyone could lock a member out by
  // forging his address. Peers that never prove theirs share one count
  // (address 0, which no peer has), so guessing through them stays slow.
  StoreUser user;
  const uint32_t throttleAddress = client.PeerProven() ? client.Address() : 0;
  const PasswordCheck check =
      m_frame.CheckChannelLogin(name, password, chairmanAsked ? 1 : 0, throttleAddress, &user);
  if (check == PasswordCheck::Failed) return refuse(TcpType::WrongPassword, "无法验证密码");
  if (check != PasswordCheck::Match) return refuse(TcpType::WrongPassword, "用户名、密码或角色不对");

  Session before;
  bool full = false;
  {
    sys::MutexLock lock(m_lock);
    // Another connection may have taken the name, or the last place, meanwhile.
    for (const auto& [id, c] : m_clients)
      if (c.get() != &client && c->m_loggedIn && c->m_userName == name) holder = c;
    full = loggedInBesides(client) >= m_options.maxLoggedIn;
    // A connection closed meanwhile (it made room for a newcomer) logs in
    // no more.
    if (client.Quitting()) return;
    if (!holder && !full) {
      before = Session{client.m_userName, client.m_roomId, client.m_loggedIn, client.m_isChairman, 0, 0};
      client.m_loggedIn = true;
      client.m_userName = name;
      client.m_roomId = -1;
      client.m_isChairman = false;
      client.m_chairmanLogin = chairmanAsked && m_frame.PasswordCheckOn() && user.found && user.isChairMan;
      client.m_userId = user.found ? user.userId : 0;
      client.m_deptId = user.found ? user.deptId : 0;
    }
  }
  if (holder) return refuse(TcpType::NameInUse, "已经在TCP通道登录");
  if (full) return refuse(TcpType::TooManyConnections, "TCP通道连接太多");
  // A second login on the connection leaves the room of the first.
  if (before.roomId >= 0) {
    forgetMediaOf(client, before.name);
    announceDeparture(client.Id(), before.name, before.roomId);
    if (before.chairman) m_frame.ReleaseChairman(before.roomId, before.name);
  }
  m_frame.Log().Write("TCP通道用户%s登录成功 (%s)", who, client.Describe());
  adminLogin(client, name);
  if (!sendAssignedRoom(client, name)) sendRoomList(client, user.found ? user.deptId : 0);
}
