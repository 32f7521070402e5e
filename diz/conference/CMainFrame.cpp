// Construction, settings, database life, start and shut-down of the frame.
#include "diz/conference/CMainFrame.h"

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
      m_grants(m_clocks.monotonicMs) {
  if (!m_clocks.monotonicMs) m_clocks.monotonicMs = steadyMs;
  if (!m_clocks.today) m_clocks.today = roomdates::LocalToday;
  if (!m_clocks.nowText) m_clocks.nowText = FormatNowDateTime;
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
  return m_db && m_db->Open();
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
  while (!self.WaitStop(std::chrono::milliseconds(30))) m_listeners->AcceptPass();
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

bool CMainFrame::loginThrottled(uint32_t address) {
  sys::MutexLock lock(m_throttleLock);
  auto it = m_loginFailures.find(address);
  if (it == m_loginFailures.end()) return false;
  const uint64_t now = m_clocks.monotonicMs();
  while (!it->second.empty() && now - it->second.front() >= kThrottleWindowMs) it->second.pop_front();
  if (it->second.empty()) {
    m_loginFailures.erase(it);
    return false;
  }
  return static_cast<int>(it->second.size()) >= kThrottleFailures;
}

void CMainFrame::noteLoginFailure(uint32_t address) {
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
  auto& times = m_loginFailures[address];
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

bool CMainFrame::AcceptMediaHello(const std::string& name, const PeerConnection& connection, uint8_t kind) {
  const uint32_t address = connection.RemoteIPv4();
  bool ok = m_grants.HasLiveGrant(name, address);
  if (!ok) {
    sys::MutexLock lock(m_sessionLock);
    auto it = m_controlByName.find(name);
    ok = it != m_controlByName.end() && it->second->RemoteIPv4() == address;
  }
  if (!ok)
    m_log.Write("拒绝媒体注册: 用户%s 来自%s 类型%d 没有登录", utf8(name), connection.Describe(), kind);
  return ok;
}
