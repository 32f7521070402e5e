// Construction, settings, database life, start and shut-down of the frame.
#include "diz/conference/CMainFrame.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/ProgramFolder.h"
#include "diz/conference/RoomDates.h"
#include "kernel/CZqKernel_String.h"

CMainFrame* g_mainFrame = nullptr;

namespace {
AdminRequestsFactory g_adminFactory = nullptr;
}

void RegisterAdminRequestsFactory(AdminRequestsFactory factory) { g_adminFactory = factory; }
AdminRequestsFactory GetAdminRequestsFactory() { return g_adminFactory; }

namespace {

std::string localTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

uint64_t steadyMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

CMainFrame::CMainFrame(std::unique_ptr<ServerStore> store, const std::string& iniPath,
                       const std::string& logPath)
    : CMainFrame(std::move(store), iniPath, logPath, Options{}) {}

CMainFrame::CMainFrame(std::unique_ptr<ServerStore> store, const std::string& iniPath,
                       const std::string& logPath, Options options)
    : m_clocks(std::move(options)), m_db(std::move(store)), m_grants(m_clocks.monotonicMs) {
  if (!m_clocks.monotonicMs) m_clocks.monotonicMs = steadyMs;
  if (!m_clocks.today) m_clocks.today = roomdates::LocalToday;
  if (!m_clocks.nowText) m_clocks.nowText = localTimeText;
  m_log.SetEcho(m_clocks.echoLog);
  m_log.SetFileName(logPath);
  m_log.Write("正在打开DIZ服务器");
  m_ini = std::make_unique<CIniFile>(iniPath);
  ReadSettings();
  if (m_db && g_adminFactory) m_admin = g_adminFactory(*m_db, *this);
  g_mainFrame = this;
  // The window's creation steps; headless there is no window to create.
  m_log.Write("DIZ正在初始化");
  m_log.Write("DIZ初始化成功");
}

CMainFrame::~CMainFrame() {
  Shutdown();
  if (g_mainFrame == this) g_mainFrame = nullptr;
}

void CMainFrame::ReadSettings() {
  auto on = [this](const char* key) { return m_ini->ReadString("DIZ", key) == "1"; };
  m_isP2PVideo = on("isP2PVideo");
  m_passWordValidate = on("PassWordValidate");
  m_autoUpdate = on("AutoUpdate");
  m_isHideMainFrame = on("isHideMainFrame");
  m_bootRun = on("BootRun");
  m_webLogin = TextToInt(m_ini->ReadString("DIZ", "WebLogin"));
  // Peer-to-peer audio always starts off, whatever the file holds.
  m_isP2PAudio = false;
  m_isOpenTCP = on("isOpenTCP");
}

void CMainFrame::SetPassWordValidate(bool on) {
  m_passWordValidate = on;
  m_ini->WriteString("DIZ", "PassWordValidate", on ? "1" : "0", true);
}

void CMainFrame::OnToggleBootRun() {
  m_bootRun = !m_bootRun;
  CRegistry run(CRegistry::Root::CurrentUser);
  if (run.OpenKey(CRegistry::kRunKey)) {
    if (m_bootRun)
      run.WriteString("TandoraBootRun", ProgramFolder::ExecutableDirectory() + "/DIZ");
    else
      run.DeleteValue("TandoraBootRun");
  }
  // Registry failures are not reported; the setting follows the switch.
  m_ini->WriteString("DIZ", "BootRun", m_bootRun ? "1" : "0", true);
}

int32_t CMainFrame::TextToInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) return negative ? INT32_MIN : INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::string CMainFrame::utf8(const std::string& gbk) const { return CZqKernel_String::Ansi2UTF8(gbk); }
std::string CMainFrame::gbk(const std::string& utf8) const { return CZqKernel_String::UTF82Ansi(utf8); }

bool CMainFrame::dbOpen() const { return m_db && m_db->IsOpen(); }

bool CMainFrame::OpenDatabase() {
  std::lock_guard db(m_dbLock);
  if (!m_db) return false;
  // The database object writes the texts of its life cycle itself.
  return m_db->Open();
}

void CMainFrame::CloseDatabase() {
  std::lock_guard db(m_dbLock);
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
      return false;
    }
  }
  m_log.Write("视频监听线程已经建立");
  OpenDatabase();
  m_hStopEvent.ResetEvent();
  m_acceptThread = std::thread([this] { acceptThread(); });
  startVersionThreads();
  return true;
}

void CMainFrame::acceptThread() {
  for (;;) {
    if (m_hStopEvent.WaitFor(std::chrono::milliseconds(30))) break;
    m_listeners->AcceptPass();
  }
  m_log.Write("视频监听线程已经关闭");
}

void CMainFrame::Shutdown() {
  std::lock_guard lock(m_shutdownLock);
  if (m_shutDown) return;
  m_shutDown = true;
  stopVersionThreads();
  StopThreads();
  // Every receive thread ends before the state it uses goes.
  if (m_listeners) {
    m_listeners->Stop();
    m_listeners.reset();
  }
  CloseDatabase();
}

bool CMainFrame::loginThrottled(uint32_t address) {
  std::lock_guard lock(m_throttleLock);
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
  std::lock_guard lock(m_throttleLock);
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
  std::lock_guard lock(m_sessionLock);
  auto it = m_chairmanByRoom.find(roomText);
  return it == m_chairmanByRoom.end() ? std::string() : it->second;
}

bool CMainFrame::IsChairman(const std::string& roomText, const std::string& userName) {
  std::lock_guard lock(m_sessionLock);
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
    std::lock_guard lock(m_sessionLock);
    auto it = m_controlByName.find(name);
    ok = it != m_controlByName.end() && it->second->RemoteIPv4() == address;
  }
  if (!ok)
    m_log.Write("拒绝媒体注册: 用户%s 来自%s 类型%d 没有登录", utf8(name), connection.Describe(), kind);
  return ok;
}
