// The client's update check, started by every press of the login button.
// Each press has its own VersionWait: the login waits on it for at most
// 2500 ms, and the check of that press releases it as soon as it has
// compared the versions of a verified list. Only a check that releases its
// wait in time asks the login dialog (wm::kLoginNewVersion, posted) to put
// the update question, so a late check of an earlier press neither
// releases nor prompts a later one.
//
// A check reads the version files beside the executable (the client's
// ClientVersion.xml when it names a product, else DIZVersion.xml), fetches
// the list at UpdateUrl and its signature, verifies them with UpdateKey.pem
// beside the executable and keeps the verified list as update.txt in the
// program folder (written whole or not at all). Without an UpdateUrl
// nothing is requested; there is no built-in address. Failures are logged,
// never shown; a 404 leaves an earlier update.txt as it was.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/update/UpdateCheck.h"
#include "sys/CondVar.h"
#include "sys/Mutex.h"
#include "transport/http/CZqNetwork_H.h"

class CLogFile;
namespace ui {
class MessageWindow;
}

class VersionWait {
 public:
  static constexpr std::chrono::milliseconds kLimit{2500};

  explicit VersionWait(std::chrono::milliseconds limit = kLimit);

  // The check of this press has compared the versions. True when that
  // released the wait: it came first and in time (and may prompt).
  bool Release();
  // The login of this press: waits until the check releases the wait or the
  // limit has passed; from then on nothing releases it. True when the check
  // released it.
  bool Wait();
  // The same without blocking (a window thread polls it): true once the
  // check released the wait or the limit has passed.
  bool Settled();

 private:
  enum class State { kWaiting, kReleased, kExpired };
  sys::Mutex m_lock;
  sys::CondVar m_changed;
  const std::chrono::steady_clock::time_point m_deadline;
  State m_state GUARDED_BY(m_lock) = State::kWaiting;
};

class VersionCheck {
 public:
  struct Options {
    std::string versionFolder;            // "" = beside the executable
    std::string updateList;               // "" = update.txt in the program folder
    ui::MessageWindow* window = nullptr;  // the login dialog
    CLogFile* log = nullptr;
    std::chrono::milliseconds waitLimit = VersionWait::kLimit;
    UpdateCheck::Limits limits{2000, 5000, 1 << 20};
  };

  explicit VersionCheck(Options options);
  // Ends the running checks and waits for their threads.
  ~VersionCheck();
  VersionCheck(const VersionCheck&) = delete;
  VersionCheck& operator=(const VersionCheck&) = delete;

  // One press of the login button: starts its check on a thread of its own.
  std::shared_ptr<VersionWait> Start();
  // True once no check runs any more (tests, shut-down).
  bool WaitForChecks(std::chrono::milliseconds timeout);

 private:
  struct Job;
  void run(Job& job, const std::shared_ptr<VersionWait>& wait);
  void log(const std::string& line);
  void reapFinished() REQUIRES(m_lock);

  Options m_options;
  CZqNetwork_H m_http;
  sys::Mutex m_lock;
  sys::CondVar m_jobEnded;
  std::vector<std::unique_ptr<Job>> m_jobs GUARDED_BY(m_lock);
  bool m_stopping GUARDED_BY(m_lock) = false;
};
