// Construction, settings, database life, start and shut-down of the frame.
#include "diz/conference/CMainFrame.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/util/CRegistry.h"
#include "common/util/ProgramFolder.h"
#include "common/util/UtilityFunctions.h"
#include "diz/rooms/RoomDates.h"
#include "kernel/CZqKernel_String.h"

namespace {

uint64_t steadyMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

CMainFrame::CMainFrame(ServerSettings& settings, CLogFile& log, Parts parts, Options options)
    : m_settings(settings),
      m_log(log),
      m_clocks(std::move(options)),
      m_db(std::move(parts.store)),
      m_admin(std::move(parts.admin)),
      m_mediaHooks(std::move(parts.media)),
      m_shareSender(std::move(parts.shareSender)),
      m_slave(!settings.SlaveOf().empty()),
      m_grants(m_clocks.monotonicMs) {
  if (!m_clocks.monotonicMs) m_clocks.monotonicMs = steadyMs;
  if (!m_clocks.today) m_clocks.today = roomdates::LocalToday;
  if (!m_clocks.nowText) m_clocks.nowText = FormatNowDateTime;
  if (!m_clocks.wallSeconds) m_clocks.wallSeconds = [] { return static_cast<int64_t>(std::time(nullptr)); };
  m_log.Write("正在打开DIZ服务器");
  // The window's creation steps; headless there is no window to create.
  m_log.Write("DIZ正在初始化");
  m_log.Write("DIZ初始化成功");
}

CMainFrame::~CMainFrame() { Shutdown(); }

void CMainFrame::OnToggleBootRun() {
  const bool on = !m_settings.BootRun();
  CRegistry run(CRegistry::Root::CurrentUser);
  if (run.OpenKey(CRegistry::kRunKey)) {
    if (on)
      run.WriteString("TandoraBootRun", ProgramFolder::ExecutableDirectory() + "/DIZ");
    else
      run.DeleteValue("TandoraBootRun");
  }
  // Registry failures are not reported; the setting follows the switch.
  m_settings.SetBootRun(on);
}

std::string CMainFrame::utf8(const std::string& gbk) const { return CZqKernel_String::Ansi2UTF8(gbk); }
std::string CMainFrame::gbk(const std::string& utf8) const { return CZqKernel_String::UTF82Ansi(utf8); }

bool CMainFrame::dbOpen() const { return m_db && m_db->IsOpen(); }

bool CMainFrame::OpenDatabase() {
  // The database object writes the texts of its life cycle itself.
  if (!m_db || !m_db->Open()) return false;
  // Sessions of an earlier run live on only as their kept tokens.
  m_db->ResetSessions(m_clocks.wallSeconds());
  return true;
}

void CMainFrame::CloseDatabase() {
  if (m_db) m_db->Close();
}

bool CMainFrame::StartServer(std::unique_ptr<ListenerSet> listeners, uint16_t* failedPort) {
  struct Step {
    ListenerSet::Listener which;
    uint16_t port;
    const char* text;
  };
  static const Step kSteps[] = {
      {ListenerSet::Listener::Video, kVideoPort, "视频端口初始化失败，请重启DIZ"},
      {ListenerSet::Listener::File, kFilePort, "文件端口初始化失败，请重启DIZ"},
      {ListenerSet::Listener::Audio, kAudioPort, "音频端口初始化失败，请重启DIZ"},
      {ListenerSet::Listener::Control, kControlPort, "控制端口初始化失败，请重启DIZ"},
  };
  m_listeners = std::move(listeners);
  for (const Step& step : kSteps) {
    if (!m_listeners->Start(step.which, step.port)) {
      if (step.which != ListenerSet::Listener::Control) std::fputs("Network init failed!\n", stdout);
      m_log.Write("%s (UDP %d)", step.text, step.port);
      if (failedPort) *failedPort = step.port;
      m_listeners->Stop();
      m_listeners.reset();
      if (ServerEvents* events = m_events.load()) events->OnPortNotBound(step.port, step.text);
      return false;
    }
  }
  m_log.Write("视频监听线程已经建立");
  if (!OpenDatabase() && m_db)
    if (ServerEvents* events = m_events.load()) events->OnDatabaseNotOpened();
  startChannel();
  m_acceptThread.Start([this](sys::WorkerThread& self) { acceptThread(self); });
  startVersionThreads();
  return true;
}

void CMainFrame::acceptThread(sys::WorkerThread& self) {
  uint64_t kept = m_clocks.monotonicMs();
  while (!self.WaitStop(std::chrono::milliseconds(30))) {
    m_listeners->AcceptPass();
    if (m_clocks.monotonicMs() - kept >= kKeepSessionsMs) {
      kept = m_clocks.monotonicMs();
      if (dbOpen()) m_db->KeepSessionsLive(m_clocks.wallSeconds() + SessionGrants::kSessionGraceMs / 1000);
    }
  }
  m_log.Write("视频监听线程已经关闭");
}

void CMainFrame::Shutdown() {
  sys::MutexLock lock(m_shutdownLock);
  if (m_shutDown) return;
  m_shutDown = true;
  stopVersionThreads();
  // The second channel first: its clients leave while the rest still runs.
  if (TcpChannel* channel = m_channel.load()) channel->Stop();
  StopThreads();
  // Every receive thread ends before the state it uses goes.
  if (m_listeners) {
    m_listeners->Stop();
    m_channel = nullptr;
    m_listeners.reset();
  }
  CloseDatabase();
}

std::optional<SessionGrants::Grant> CMainFrame::liveGrant(const std::string& name, const std::string& token) {
  if (token.empty()) return std::nullopt;
  if (m_grants.CheckToken(name, token)) return m_grants.FindLive(name);
  if (!dbOpen()) return std::nullopt;
  const int64_t now = m_clocks.wallSeconds();
  auto kept = m_db->FindSession(name, SessionGrants::TokenHash(token), now);
  if (!kept) return std::nullopt;
  // A newer grant in memory makes the kept token stale.
  if (!m_grants.Restore(name, token, kept->roomText, kept->chairman, kept->askedChairman, kept->deptId,
                        static_cast<uint64_t>(kept->expires - now) * 1000))
    return std::nullopt;
  m_log.Write("用户%s的会话在服务器重启后继续 (会议室%s)", utf8(name), kept->roomText);
  return m_grants.FindLive(name);
}

void CMainFrame::keepSession(const std::string& name, const std::string& token,
                             const SessionGrants::Grant& grant, const std::string& roomText) {
  if (!dbOpen()) return;
  StoreSession s;
  s.name = name;
  s.tokenHash = SessionGrants::TokenHash(token);
  s.roomText = roomText;
  s.chairman = grant.chairman;
  s.askedChairman = grant.askedChairman;
  s.deptId = grant.deptId;
  s.expires = m_clocks.wallSeconds() + static_cast<int64_t>(SessionGrants::kSessionGraceMs / 1000);
  m_db->SaveSession(s);
}

void CMainFrame::endKeptSession(const std::string& name) {
  if (dbOpen())
    m_db->EndSession(name,
                     m_clocks.wallSeconds() + static_cast<int64_t>(SessionGrants::kSessionGraceMs / 1000));
}

bool CMainFrame::loginThrottled(uint32_t address, const std::string& name) {
  sys::MutexLock lock(m_throttleLock);
  auto it = m_loginFailures.find({address, name});
  if (it == m_loginFailures.end()) return false;
  const uint64_t now = m_clocks.monotonicMs();
  while (!it->second.empty() && now - it->second.front() >= kThrottleWindowMs) it->second.pop_front();
  if (it->second.empty()) {
    m_loginFailures.erase(it);
    return false;
  }
  return static_cast<int>(it->second.size()) >= kThrottleFailures;
}

void CMainFrame::noteLoginFailure(uint32_t address, const std::string& name) {
  sys::MutexLock lock(m_throttleLock);
  const uint64_t now = m_clocks.monotonicMs();
  // Addresses whose failures are all old are forgotten, so the table stays small.
  if (m_loginFailures.size() >= kThrottleTableSize) {
    for (auto it = m_loginFailures.begin(); it != m_loginFailures.end();) {
      if (it->second.empty() || now - it->second.back() >= kThrottleWindowMs)
        it = m_loginFailures.erase(it);
      else
        ++it;
    }
  }
  auto& times = m_loginFailures[{address, name}];
  times.push_back(now);
  while (static_cast<int>(times.size()) > kThrottleFailures) times.pop_front();
}

std::string CMainFrame::GetChairman(const std::string& roomText) {
  sys::MutexLock lock(m_sessionLock);
  auto it = m_chairmanByRoom.find(roomText);
  return it == m_chairmanByRoom.end() ? std::string() : it->second;
}

bool CMainFrame::IsChairman(const std::string& roomText, const std::string& userName) {
  sys::MutexLock lock(m_sessionLock);
  auto it = m_chairmanByRoom.find(roomText);
  return it != m_chairmanByRoom.end() && it->second == userName;
}

bool CMainFrame::HasLiveGrant(const std::string& name, uint32_t address) {
  return m_grants.HasLiveGrant(name, address);
}

bool CMainFrame::AcceptMediaHello(const std::string& name, const std::string& token,
                                  const PeerConnection& connection, uint8_t kind) {
  if (m_slave) return !name.empty();
  if (liveGrant(name, token)) return true;
  m_log.Write("拒绝媒体注册: 用户%s 来自%s 类型%d 没有有效的会话令牌", utf8(name), connection.Describe(),
              kind);
  return false;
}

bool CMainFrame::AcceptSlaveRegistration(const std::string& name, const std::string& secret,
                                         const PeerConnection& connection) {
  const std::string want = m_settings.SlaveSecret();
  bool ok = false;
  if (!want.empty() && secret.size() == want.size()) {
    unsigned char diff = 0;
    for (size_t i = 0; i < want.size(); ++i) diff |= static_cast<unsigned char>(want[i] ^ secret[i]);
    ok = diff == 0;
  }
  const std::string list = m_settings.SlaveAddresses();
  for (size_t at = 0; !ok && at < list.size();) {
    const size_t end = std::min(list.find_first_of(",; \t", at), list.size());
    const std::string item = list.substr(at, end - at);
    in_addr a{};
    if (!item.empty() && ::inet_pton(AF_INET, item.c_str(), &a) == 1 &&
        ntohl(a.s_addr) == connection.RemoteIPv4())
      ok = true;
    at = end + 1;
  }
  if (!ok)
    m_log.Write("拒绝从服务器注册: %s 来自%s 地址不在SlaveAddresses中，也没有共享密钥", utf8(name),
                connection.Describe());
  return ok;
}

bool CMainFrame::IsAuthenticated(const PeerConnection* connection) const {
  sys::MutexLock lock(m_sessionLock);
  return m_loginByConnection.count(connection) != 0 || registeredName(connection) != nullptr;
}
