// What the updater does, without its window: it serves the installation
// in its own folder (the client's when ClientVersion.xml names a product,
// else the server's), fetches and verifies the update list (kept in memory
// only), and installs every listed file by replacing the folder whole
// (StagedFolder): a file that is missing on the server, of the wrong size,
// with the wrong hash or not fully received fails the whole update, and
// the folder stays as it was. The installation's running program is
// stopped on request and started again by its absolute path.
//
// Check and Install block their thread (the window runs them on a worker);
// Cancel, Percent and the status callback work from any thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/update/UpdateCheck.h"
#include "common/update/VersionFiles.h"
#include "transport/http/CZqNetwork_H.h"
#include "update/ProductProcess.h"
#include "update/StagedFolder.h"

class CLogFile;
class CZqNetwork_H_Node;

class UpdateEngine {
 public:
  struct Options {
    std::string folder;  // the installation: absolute, the updater's own folder
    std::string home;    // passed to the restarted program as --home ("" none)
    CLogFile* log = nullptr;
    UpdateCheck::Limits limits{2000, 10000, 1 << 20};
    uint32_t downloadConnectMs = 2000;
    uint32_t downloadIdleMs = 10000;  // a download that receives nothing this long fails
    // A download may take this long plus its listed size at the floor rate,
    // however steadily bytes trickle in; then it fails.
    uint32_t downloadBaseMs = 60000;
    uint32_t downloadFloorBytesPerSecond = 4096;
    std::chrono::milliseconds stopGrace{5000};
    // Called at named steps ("before-exchange", "after-exchange"): tests
    // end the process there.
    std::function<void(const char* step)> hook;
  };
  enum class Result {
    kUpToDate,   // check: nothing newer
    kNewer,      // check: a newer version is offered
    kNotFound,   // check: 404, nothing said
    kFailed,     // the status says why (a box too when `message` is set)
    kInstalled,  // install: the folder holds the new version
    kCancelled,  // install: cancelled, nothing replaced
  };
  struct Outcome {
    Result result = Result::kFailed;
    std::string message;  // for a message box; empty: none
  };

  explicit UpdateEngine(Options options);
  ~UpdateEngine();
  UpdateEngine(const UpdateEngine&) = delete;
  UpdateEngine& operator=(const UpdateEngine&) = delete;

  // The program's start: chooses the installation, checks its address,
  // takes the folder's lock and removes what an interrupted run left.
  // False with `*message` for the box that ends the program.
  bool Load(std::string* message);

  bool ServesClient() const { return m_installation.client; }
  const std::string& ProductName() const { return m_installation.file.produceName; }
  const std::string& InstalledVersion() const { return m_installation.file.version; }
  std::string OfferedVersion() const;
  // The line of the product list: "<product> <version>" for the client,
  // "Tandora-DIZ <version>" for the server before an update.
  std::string ListLine() const;
  const ProductProcess& Product() const { return m_product; }

  // The version check: the list and its signature, verified.
  Outcome Check();
  // Installs every file of the verified list, whatever the versions; with
  // `stopProduct` a running program of the installation is stopped first.
  Outcome Install(bool stopProduct);
  void Cancel();
  // Progress of the current file, 0 to 100.
  int Percent() const { return m_percent.load(); }
  // Every status text, on the thread that sets it.
  void SetStatusSink(std::function<void(const std::string&)> sink) { m_statusSink = std::move(sink); }
  // Starts the installation's program again (the "完成" button).
  bool Restart(std::string* error) const;

 private:
  Outcome fail(const std::string& status, bool box, const std::string& logLine);
  void status(const std::string& text);
  void log(const std::string& line);
  Outcome download(const UpdateFile& file);

  Options m_options;
  VersionFiles::Installation m_installation;
  std::string m_host;
  uint16_t m_port = 0;
  ProductProcess m_product;
  StagedFolder m_staged;
  CZqNetwork_H m_http;
  std::function<void(const std::string&)> m_statusSink;
  std::atomic<int> m_percent{0};
  bool m_updated = false;  // the worker's; read by the window once it is done

  mutable std::mutex m_lock;  // guards the fields below
  std::optional<UpdateCheck::Result> m_verified;
  UpdateCheck* m_runningCheck = nullptr;
  CZqNetwork_H_Node* m_runningNode = nullptr;
  bool m_cancelled = false;
};
