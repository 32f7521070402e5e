#include "update/UpdateEngine.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "common/update/Sha256.h"
#include "common/util/CLogFile.h"
#include "transport/http/CZqNetwork_H_Node.h"
#include "transport/http/HttpUrl.h"

namespace {

std::string programOf(const std::string& folder, bool client) {
  return folder + (client ? "/Tandora" : "/DIZ");
}

// The whole time a download of `size` bytes may take: a base for the
// connection and the first bytes, then the size at the floor rate (at most
// the node's longest time-out; 0 floors are taken as 1 byte a second).
uint32_t downloadBoundMs(uint64_t size, uint32_t baseMs, uint32_t floorBytesPerSecond) {
  const uint64_t rate = floorBytesPerSecond ? floorBytesPerSecond : 1;
  const unsigned __int128 ms = static_cast<unsigned __int128>(size) * 1000 / rate + baseMs;
  constexpr uint64_t kLongest = std::numeric_limits<uint32_t>::max();
  return ms > kLongest ? static_cast<uint32_t>(kLongest) : static_cast<uint32_t>(ms);
}

int percentOf(uint64_t done, uint64_t total) {
  if (total == 0) return 100;
  return static_cast<int>(static_cast<unsigned __int128>(done) * 100 / total);
}

}  // namespace

UpdateEngine::UpdateEngine(Options options)
    : m_options(std::move(options)),
      m_installation(VersionFiles::Choose(m_options.folder, VersionFiles::kUpdaterValueBytes)),
      m_product(programOf(m_options.folder, m_installation.client)),
      m_staged(m_options.folder) {
  m_http.Init();
}

UpdateEngine::~UpdateEngine() {
  Cancel();
  m_http.Quit();
}

void UpdateEngine::status(const std::string& text) {
  if (m_statusSink) m_statusSink(text);
}

void UpdateEngine::log(const std::string& line) {
  if (m_options.log) m_options.log->Write("%s", line);
}

UpdateEngine::Outcome UpdateEngine::fail(const std::string& statusText, bool box,
                                         const std::string& logLine) {
  status(statusText);
  log("升级程序: " + (logLine.empty() ? statusText : logLine));
  return Outcome{Result::kFailed, box ? statusText : std::string()};
}

bool UpdateEngine::Load(std::string* message) {
  HttpUrl url;
  if (!HttpUrl::Parse(m_installation.file.updateUrl, url)) {
    *message = "版本文件URL应一http://开头!";
    return false;
  }
  m_host = url.host;
  m_port = url.port;
  if (!m_staged.Open(message)) {
    log("升级程序: " + *message);
    return false;
  }
  return true;
}

std::string UpdateEngine::OfferedVersion() const {
  std::lock_guard lock(m_lock);
  return m_verified ? m_verified->list.Version() : std::string();
}

std::string UpdateEngine::ListLine() const {
  if (m_installation.client || m_updated) return ProductName() + " " + InstalledVersion();
  return "Tandora-DIZ " + InstalledVersion();
}

void UpdateEngine::Cancel() {
  std::lock_guard lock(m_lock);
  m_cancelled = true;
  if (m_runningCheck) m_runningCheck->Cancel();
  if (m_runningNode) m_runningNode->Cancel();
}

UpdateEngine::Outcome UpdateEngine::Check() {
  {
    std::lock_guard lock(m_lock);
    m_cancelled = false;
    m_verified.reset();
  }
  status("正在连接到服务器...");
  UpdateKey key;
  std::string why;
  if (!key.Load(m_options.folder, &why)) return fail(why, true, "");
  UpdateCheck check(m_http, key, m_options.limits);
  {
    std::lock_guard lock(m_lock);
    if (m_cancelled) return Outcome{Result::kCancelled, {}};
    m_runningCheck = &check;
  }
  UpdateCheck::Result r = check.Fetch(m_installation.file.updateUrl, ProductName(), InstalledVersion(),
                                      VersionFiles::kUpdaterValueBytes);
  {
    std::lock_guard lock(m_lock);
    m_runningCheck = nullptr;
    if (m_cancelled) return Outcome{Result::kCancelled, {}};
  }
  switch (r.outcome) {
    case UpdateCheck::Outcome::kNotFound:
      return Outcome{Result::kNotFound, {}};
    case UpdateCheck::Outcome::kNoAddress:
    case UpdateCheck::Outcome::kFailed:
      return fail("连接服务器失败！", false, r.error);
    case UpdateCheck::Outcome::kRefused:
      return fail(r.error, true, "");
    case UpdateCheck::Outcome::kVerified:
      break;
  }
  status("读取版本信息...");
  const std::string offered = r.list.Version();
  const bool newer = VersionFiles::IsNewer(offered, InstalledVersion());
  {
    std::lock_guard lock(m_lock);
    m_verified = std::move(r);
  }
  if (!newer) {
    status("您现在用的版本已是最新的！");
    return Outcome{Result::kUpToDate, {}};
  }
  status("发现新的版本:" + ProductName() + " " + offered);
  return Outcome{Result::kNewer, {}};
}

UpdateEngine::Outcome UpdateEngine::download(const UpdateFile& file) {
  status("正在下载文件：" + file.path);
  m_percent = 0;
  std::string why;
  const int fd = m_staged.CreateDownload(file.name, &why);
  if (fd < 0) return fail(why, true, "");
  bool committed = false;
  struct FdGuard {
    int fd;
    bool* committed;
    ~FdGuard() {
      if (!*committed) ::close(fd);
    }
  } guard{fd, &committed};

  CZqNetwork_H_Node node(&m_http);
  node.SetHost(m_host);
  node.SetPort(m_port);
  node.SetPath(file.path.empty() || file.path[0] != '/' ? "/" + file.path : file.path);
  // A server that sends a byte now and then never trips the idle time-out:
  // the whole download is bounded by the size the verified list gives.
  const uint32_t boundMs =
      downloadBoundMs(file.size, m_options.downloadBaseMs, m_options.downloadFloorBytesPerSecond);
  node.SetTimeouts(m_options.downloadConnectMs, boundMs);
  node.SetIdleTimeout(m_options.downloadIdleMs);
  // Bytes past the listed size end the download at once.
  node.SetMaxBody(file.size ? file.size : 1);
  Sha256 hash;
  uint64_t received = 0;
  int writeError = 0;
  node.SetBodySink([&](const char* data, size_t size) {
    if (node.Code() != 200) return false;  // a page of another answer is not the file
    for (size_t done = 0; done < size;) {
      const ssize_t n = ::write(fd, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        writeError = errno;
        return false;
      }
      done += static_cast<size_t>(n);
    }
    hash.Update(data, size);
    received += size;
    m_percent = percentOf(received, file.size);
    return true;
  });
  {
    std::lock_guard lock(m_lock);
    if (m_cancelled) return Outcome{Result::kCancelled, {}};
    m_runningNode = &node;
  }
  m_http.Request(&node);
  // The node ends by itself: its connect, idle and total time-outs bound it.
  while (!node.WaitFor(std::chrono::seconds(1))) {
  }
  {
    std::lock_guard lock(m_lock);
    m_runningNode = nullptr;
    if (m_cancelled) return Outcome{Result::kCancelled, {}};
  }
  const CZqNetwork_H_Node::STATE state = node.State();
  const uint32_t code = node.Code();
  const std::string& p = file.path;
  if (code == 404) return fail(p + "不存在！", true, p + ": 服务器上没有这个文件 (404)");
  if (writeError)
    return fail("写文件" + m_options.folder + "/" + file.name + "错误！", true,
                file.name + ": " + std::strerror(writeError));
  if (state != CZqNetwork_H_Node::STATE_DONE) {
    if (node.Error() == "body too long")
      return fail(p + "大小不符！", true,
                  p + ": 大小不符 (超过列出的 " + std::to_string(file.size) + " 字节)");
    if (node.Error() == "time-out")
      return fail(p + "下载超时！", true,
                  p + ": 下载超时 (" + std::to_string(boundMs / 1000) + " 秒内没有收完列出的 " +
                      std::to_string(file.size) + " 字节, 收到 " + std::to_string(received) + ")");
    return fail(p + "下载失败：" + node.Error(), true, "");
  }
  if (code != 200) return fail(p + "下载失败：服务器回答 " + std::to_string(code), true, "");
  if (received != file.size)
    return fail(p + "大小不符！", true,
                p + ": 大小不符 (收到 " + std::to_string(received) + " 字节, 列出的是 " +
                    std::to_string(file.size) + ")");
  if (hash.Final() != file.sha256) return fail(p + "校验失败！", true, p + ": SHA256校验失败");
  committed = true;
  if (!m_staged.Commit(file.name, fd, &why)) return fail(why, true, "");
  m_percent = 100;
  return Outcome{Result::kInstalled, {}};
}

UpdateEngine::Outcome UpdateEngine::Install(bool stopProduct) {
  std::optional<UpdateCheck::Result> verified;
  {
    std::lock_guard lock(m_lock);
    m_cancelled = false;
    verified = m_verified;
  }
  if (!verified) return fail("升级失败，请随后再试", true, "没有验证过的更新列表");
  if (stopProduct) {
    if (const std::optional<pid_t> pid = m_product.Find()) {
      log("升级程序: 关闭正在运行的 " + m_product.Program() + " (" + std::to_string(*pid) + ")");
      if (!m_product.Stop(*pid, m_options.stopGrace)) log("升级程序: 程序没有结束");
    }
  }
  std::string why;
  if (!m_staged.Prepare(&why)) return fail(why, true, "");
  for (const UpdateFile& file : verified->list.Files()) {
    const Outcome o = download(file);
    if (o.result != Result::kInstalled) {
      m_staged.Abandon();
      if (o.result == Result::kCancelled) status("升级已取消");
      return o;
    }
  }
  {
    std::lock_guard lock(m_lock);
    if (m_cancelled) {
      m_staged.Abandon();
      status("升级已取消");
      return Outcome{Result::kCancelled, {}};
    }
  }
  if (m_options.hook) m_options.hook("before-exchange");
  if (!m_staged.Exchange(&why)) {
    m_staged.Abandon();
    return fail(why, true, "");
  }
  if (m_options.hook) m_options.hook("after-exchange");
  if (!m_staged.Finish(&why)) log("升级程序: " + why);
  m_installation.file.version = verified->list.Version();
  m_updated = true;
  log("升级程序: " + ProductName() + " 已升级到版本 " + m_installation.file.version);
  status("完成更新！");
  return Outcome{Result::kInstalled, {}};
}

bool UpdateEngine::Restart(std::string* error) const {
  std::vector<std::string> args;
  if (!m_options.home.empty()) args = {"--home", m_options.home};
  return m_product.Start(args, error);
}
