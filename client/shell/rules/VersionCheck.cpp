#include "client/shell/rules/VersionCheck.h"

#include <cstring>

#include "client/settings/WindowMessages.h"
#include "common/update/VersionFiles.h"
#include "common/util/AtomicFile.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "sys/WorkerThread.h"
#include "ui/MessageWindow.h"

VersionWait::VersionWait(std::chrono::milliseconds limit)
    : m_deadline(std::chrono::steady_clock::now() + limit) {}

bool VersionWait::Release() {
  sys::MutexLock lock(m_lock);
  if (m_state != State::kWaiting) return false;
  if (std::chrono::steady_clock::now() >= m_deadline) {
    m_state = State::kExpired;
    return false;
  }
  m_state = State::kReleased;
  m_changed.NotifyAll();
  return true;
}

bool VersionWait::Wait() {
  sys::MutexLock lock(m_lock);
  m_changed.WaitUntil(m_lock, m_deadline, [this]() REQUIRES(m_lock) { return m_state != State::kWaiting; });
  if (m_state == State::kWaiting) m_state = State::kExpired;
  return m_state == State::kReleased;
}

bool VersionWait::Settled() {
  sys::MutexLock lock(m_lock);
  if (m_state == State::kWaiting && std::chrono::steady_clock::now() >= m_deadline) m_state = State::kExpired;
  return m_state != State::kWaiting;
}

struct VersionCheck::Job {
  sys::WorkerThread thread;
  bool done = false;             // guarded by VersionCheck::m_lock
  UpdateCheck* check = nullptr;  // while it fetches; guarded by VersionCheck::m_lock
};

VersionCheck::VersionCheck(Options options) : m_options(std::move(options)) { m_http.Init(); }

VersionCheck::~VersionCheck() {
  std::vector<std::unique_ptr<Job>> jobs;
  {
    sys::MutexLock lock(m_lock);
    m_stopping = true;
    for (auto& job : m_jobs)
      if (job->check) job->check->Cancel();
    jobs.swap(m_jobs);
  }
  for (auto& job : jobs) job->thread.Join();
  m_http.Quit();
}

void VersionCheck::reapFinished() {
  for (auto it = m_jobs.begin(); it != m_jobs.end();) {
    if ((*it)->done) {
      (*it)->thread.Join();  // it has left run(): the join is immediate
      it = m_jobs.erase(it);
    } else {
      ++it;
    }
  }
}

std::shared_ptr<VersionWait> VersionCheck::Start() {
  auto wait = std::make_shared<VersionWait>(m_options.waitLimit);
  sys::MutexLock lock(m_lock);
  if (m_stopping) return wait;
  reapFinished();
  auto job = std::make_unique<Job>();
  Job& ref = *job;
  try {
    job->thread.Start([this, &ref, wait](sys::WorkerThread&) {
      run(ref, wait);
      sys::MutexLock l(m_lock);
      ref.done = true;
      m_jobEnded.NotifyAll();
    });
  } catch (const std::system_error&) {
    return wait;  // no thread: the login waits out the limit
  }
  m_jobs.push_back(std::move(job));
  return wait;
}

bool VersionCheck::WaitForChecks(std::chrono::milliseconds timeout) {
  sys::MutexLock lock(m_lock);
  return m_jobEnded.WaitFor(m_lock, timeout, [this]() REQUIRES(m_lock) {
    for (const auto& job : m_jobs)
      if (!job->done) return false;
    return true;
  });
}

void VersionCheck::log(const std::string& line) {
  if (m_options.log) m_options.log->Write("%s", line);
}

void VersionCheck::run(Job& job, const std::shared_ptr<VersionWait>& wait) {
  const std::string folder =
      m_options.versionFolder.empty() ? ProgramFolder::ExecutableDirectory() : m_options.versionFolder;
  const VersionFiles::Installation installation =
      VersionFiles::Choose(folder, VersionFiles::kCheckValueBytes);
  const VersionFile& local = installation.file;
  if (local.updateUrl.empty()) return;  // no address: no request

  UpdateKey key;
  std::string why;
  if (!key.Load(folder, &why)) return log("版本检查: " + why);
  UpdateCheck check(m_http, key, m_options.limits);
  {
    sys::MutexLock lock(m_lock);
    if (m_stopping) return;
    job.check = &check;
  }
  const UpdateCheck::Result result =
      check.Fetch(local.updateUrl, local.produceName, local.version, VersionFiles::kCheckValueBytes);
  {
    sys::MutexLock lock(m_lock);
    job.check = nullptr;
  }
  if (result.outcome == UpdateCheck::Outcome::kFailed || result.outcome == UpdateCheck::Outcome::kRefused)
    return log("版本检查: " + result.error);
  if (result.outcome != UpdateCheck::Outcome::kVerified) return;

  const std::string listPath =
      m_options.updateList.empty() ? ProgramFolder::Resolve("update.txt") : m_options.updateList;
  if (const int rc = atomicfile::Replace(listPath, result.text); rc != 0)
    log("版本检查: " + listPath + " 写入失败 (" + std::strerror(rc) + ")");
  if (!wait->Release()) return;  // the login went on without this check
  if (VersionFiles::IsNewer(result.list.Version(), local.version) && m_options.window)
    m_options.window->Post(wm::kLoginNewVersion);
}
