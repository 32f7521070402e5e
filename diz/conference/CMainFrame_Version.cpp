// The server's version check at every start: the version thread fetches
// the update list and its signature, and the start-delay thread writes the
// "ready" line once the check has compared the versions or 2500 ms have
// passed. Nothing of a list is used unless the installation's key verifies
// it: neither its version, nor ISOPEN and DELVERSION, which stop the
// service.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/update/UpdateCheck.h"
#include "common/update/VersionFiles.h"
#include "common/util/AtomicFile.h"
#include "common/util/ProgramFolder.h"
#include "diz/conference/CMainFrame.h"
#include "transport/http/CZqNetwork_H.h"

namespace {

constexpr auto kStartDelay = std::chrono::milliseconds(2500);

}  // namespace

void CMainFrame::startVersionThreads() {
  {
    sys::MutexLock lock(m_versionLock);
    m_versionStopping = false;
  }
  m_startReady.ResetEvent();
  m_versionThread.Start([this](sys::WorkerThread&) { CheckVersion(); });
  m_startDelayThread.Start([this](sys::WorkerThread&) {
    m_startReady.WaitFor(kStartDelay);
    m_startReady.Set();
    sys::MutexLock lock(m_versionLock);
    if (!m_versionStopping) m_log.Write("DIZ服务器已准备就绪");
  });
}

void CMainFrame::stopVersionThreads() {
  {
    sys::MutexLock lock(m_versionLock);
    m_versionStopping = true;
    if (m_runningCheck) m_runningCheck->Cancel();
  }
  m_startReady.Set();
  m_versionThread.Stop();
  m_startDelayThread.Stop();
}

void CMainFrame::StopThreads() {
  sys::MutexLock lock(m_acceptLock);
  m_acceptThread.Stop();
  if (TcpChannel* channel = m_channel.load()) channel->Stop();
}

void CMainFrame::CheckVersion() {
  const std::string folder =
      m_clocks.versionFolder.empty() ? ProgramFolder::ExecutableDirectory() : m_clocks.versionFolder;
  const VersionFiles::Installation installation =
      VersionFiles::Choose(folder, VersionFiles::kCheckValueBytes);
  m_updateSection = installation.file.produceName;
  m_currentVersion = installation.file.version;
  const std::string& url = installation.file.updateUrl;
  if (url.empty()) return;

  UpdateKey key;
  std::string why;
  if (!key.Load(folder, &why)) {
    m_log.Write("%s", why);
    return;
  }
  CZqNetwork_H http;
  if (!http.Init()) return;
  UpdateCheck check(http, key, UpdateCheck::Limits{});
  {
    sys::MutexLock lock(m_versionLock);
    if (m_versionStopping) return;
    m_runningCheck = &check;
  }
  const UpdateCheck::Result result =
      check.Fetch(url, m_updateSection, m_currentVersion, VersionFiles::kCheckValueBytes);
  {
    sys::MutexLock lock(m_versionLock);
    m_runningCheck = nullptr;
    if (m_versionStopping) return;
  }
  http.Quit();

  switch (result.outcome) {
    case UpdateCheck::Outcome::kNoAddress:
    case UpdateCheck::Outcome::kNotFound:
      return;  // nothing is written, an earlier list stays
    case UpdateCheck::Outcome::kFailed:
    case UpdateCheck::Outcome::kRefused:
      m_log.Write("版本检查: %s", result.error);
      return;
    case UpdateCheck::Outcome::kVerified:
      break;
  }
  m_remoteVersion = result.list.Version();
  const std::string listPath =
      m_clocks.updateList.empty() ? ProgramFolder::Resolve("update.txt") : m_clocks.updateList;
  const int rc = atomicfile::Replace(listPath, result.text);
  if (rc != 0) m_log.Write("版本检查: %s 写入失败 (%s)", listPath, std::strerror(rc));

  if (result.list.IsOpen() && *result.list.IsOpen() == "7") {
    m_log.Write("版本检查: 更新列表关闭了服务 (ISOPEN=7), 不再接受新的连接");
    StopThreads();
    return;
  }
  // A list without DELVERSION withdraws nothing.
  if (result.list.DelVersion() &&
      VersionFiles::Number(*result.list.DelVersion()) == VersionFiles::Number(m_currentVersion)) {
    m_log.Write("版本检查: 版本%s已被撤回 (DELVERSION), 不再接受新的连接", m_currentVersion);
    StopThreads();
    return;
  }
  m_startReady.Set();
  if (VersionFiles::IsNewer(m_remoteVersion, m_currentVersion)) {
    m_log.Write("版本检查: 发现新的版本 %s %s (已安装 %s)", m_updateSection, m_remoteVersion,
                m_currentVersion);
    if (ServerEvents* events = m_events.load()) events->OnNewVersion();
    return;
  }
  if (::unlink(listPath.c_str()) != 0 && errno != ENOENT)
    m_log.Write("版本检查: %s 不能删除 (%s)", listPath, std::strerror(errno));
}
