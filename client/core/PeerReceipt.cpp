#include "client/core/PeerReceipt.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "client/core/TransferFiles.h"
#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"

namespace {

// The name at 1 as on the wire; the sender's names are below 100 bytes.
std::string WireName(const FilePacket& record) {
  return std::string(record.fileName, ::strnlen(record.fileName, 100));
}

// Moves `from` to `to` only when nothing is at `to`; false with errno
// EEXIST when something is.
bool MoveIfFree(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the exchange flags: a hard link fails the same
  // way on a name that is there.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

PeerReceipt::PeerReceipt(std::string folder, std::string offeredName)
    : m_folder(std::move(folder)), m_offered(std::move(offeredName)) {}

PeerReceipt::~PeerReceipt() {
  // A transfer that ended early (the sender cancelled, the connection
  // went) keeps what arrived under its ".part" name.
  if (m_fd >= 0) ::close(m_fd);
}

std::string PeerReceipt::Name() const { return CZqKernel_String::Ansi2UTF8(m_offered); }

std::string PeerReceipt::NumberedName(const std::string& name, int n) {
  if (n == 0) return name;
  const size_t dot = name.rfind('.');
  const bool extension = dot != std::string::npos && dot > 0;
  const std::string stem = extension ? name.substr(0, dot) : name;
  const std::string ext = extension ? name.substr(dot) : std::string();
  return stem + " (" + std::to_string(n) + ")" + ext;
}

PeerReceipt::Step PeerReceipt::Take(const FilePacket& record, std::span<const uint8_t> data) {
  if (m_over) return cut("数据在文件之后");
  if (record.operation != static_cast<uint8_t>(FileOp::P2pData)) return cut("不是文件数据");
  if (WireName(record) != m_offered) return cut("文件名不是对方提供的");
  if (record.state == 0) {
    if (m_started) return cut("文件开头重复");
    if (!data.empty()) return cut("文件开头带有数据");
    // The length is signed on the wire.
    if (static_cast<int64_t>(record.fileSize) < 0) return cut("文件长度无效");
    return start(record.fileSize);
  }
  if (record.state != 1) return cut("文件记录状态无效");
  if (!m_started) return cut("数据在文件开头之前");
  if (data.size() > m_length - m_written) return cut("数据超过文件长度");
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(m_fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return cut(std::string("写文件失败: ") + std::strerror(n < 0 ? errno : ENOSPC));
    done += static_cast<size_t>(n);
  }
  m_written += data.size();
  return m_written == m_length ? finish() : Step::More;
}

PeerReceipt::Step PeerReceipt::start(uint64_t length) {
  const std::string name = Name();
  if (TransferFiles::PathIn(m_folder, name).empty()) return cut("文件名无效");
  // "name.part" until it is complete, never in place of a file that is
  // there (an earlier transfer's partial file stays too).
  int fd = -1;
  for (int n = 0; n <= kFreeNames && fd < 0; ++n) {
    const std::string path = TransferFiles::PathIn(m_folder, NumberedName(name, n) + ".part");
    if (path.empty()) break;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      m_temp = path;
    } else if (errno != EEXIST) {
      return cut(std::string("无法写入文件夹: ") + std::strerror(errno));
    }
  }
  if (fd < 0) return cut("没有空闲的文件名");
  m_fd = fd;
  m_started = true;
  m_length = length;
  return length == 0 ? finish() : Step::More;
}

PeerReceipt::Step PeerReceipt::finish() {
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) return cut(std::string("写文件失败: ") + std::strerror(errno));
  const std::string name = Name();
  for (int n = 0; n <= kFreeNames; ++n) {
    const std::string path = TransferFiles::PathIn(m_folder, NumberedName(name, n));
    if (path.empty()) break;
    if (MoveIfFree(m_temp, path)) {
      m_temp.clear();
      m_saved = path;
      m_over = true;
      return Step::Done;
    }
    if (errno != EEXIST) return cut(std::string("无法保存文件: ") + std::strerror(errno));
  }
  return cut("没有空闲的文件名");
}

PeerReceipt::Step PeerReceipt::cut(std::string why) {
  m_why = std::move(why);
  m_over = true;
  discard();
  return Step::Cut;
}

void PeerReceipt::discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
  m_temp.clear();
}
