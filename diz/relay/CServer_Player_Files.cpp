// File transfer on the media ports: listing, upload chunks, downloads on a
// thread of their own, deletion, cancel, offers and peer-to-peer requests.
// Every path is a plain file name inside the share folder of the sender's
// room (the frame's share folders; names are GBK on the wire, UTF-8 on disk).
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "diz/conference/CMainFrame.h"
#include "diz/relay/CServer_Player.h"
#include "diz/relay/MediaRelay.h"
#include "kernel/CZqKernel_String.h"
#include "sys/Tick.h"
#include "transport/CZqNetwork_U.h"

namespace {

constexpr size_t kFileHead = sizeof(FilePacket);              // 472
constexpr size_t kDownloadHead = sizeof(FileDownloadPacket);  // 728
constexpr size_t kOfferSize = 1376;
static_assert(kFileHead == 472 && kDownloadHead == 728);

std::string textAt(const uint8_t* message, size_t offset, size_t size) {
  const char* p = reinterpret_cast<const char*>(message + offset);
  return std::string(p, ::strnlen(p, size));
}

}  // namespace

std::string CServer_Player::roomFolder() const {
  const std::string room = m_frame->GetUserRoomID(BoundName());
  if (room.empty()) return {};
  return m_frame->GetRoomNameByID(room);
}

std::string CServer_Player::filePath(const char* folder, const char* name) const {
  const std::string f(folder, ::strnlen(folder, 99));
  const std::string n(name, ::strnlen(name, 99));
  if (!CMainFrame::IsPlainFileName(f) || !CMainFrame::IsPlainFileName(n) || f != roomFolder()) return {};
  const std::string dir = m_frame->ShareFolderPath(f);
  ::mkdir(dir.c_str(), 0700);
  return dir + "/" + CZqKernel_String::Ansi2UTF8(n);
}

void CServer_Player::fileOperation(const uint8_t* message, size_t length) {
  if (length < kFileHead) return;
  switch (static_cast<FileOp>(message[0])) {
    case FileOp::List:
      // The frame checks that the folder is the sender's room.
      m_frame->SendSharedFileList(textAt(message, 317, 99), m_peer, BoundName());
      return;
    case FileOp::UploadChunk:
      return upload(message, length);
    case FileOp::Download:
      return download(message, length);
    case FileOp::Delete:
      return deleteFile(message);
    case FileOp::P2pRequest:
      return peerToPeer(message);
    case FileOp::CancelDownload:
      m_cancelDownload = true;
      return;
    case FileOp::Distribute: {
      if (length < kOfferSize) return;
      // Offers go out in the sender's own room, of a file of its folder.
      const std::string file = textAt(message, 1, 99);
      // An offered upload is finished: it is no longer this connection's to delete.
      if (file == m_uploadingFile) m_uploadingFile.clear();
      const std::string roomText = m_frame->GetUserRoomID(BoundName());
      const std::string roomName = textAt(message, 317, 99);
      if (file.empty() || !CMainFrame::IsPlainFileName(file) || roomText.empty() || roomName != roomFolder())
        return;
      int32_t n = 0;
      std::memcpy(&n, message + 472, sizeof n);
      if (n > 30) n = 30;
      for (int32_t i = 0; i < n; ++i) {
        const std::string user = textAt(message, 476 + 30 * static_cast<size_t>(i), 30);
        if (user.empty()) continue;
        m_frame->AddFileShare(roomText, user, file);
        m_frame->SendFileDownloadNotice(user, file, roomText);
        m_frame->Log().Write("文件分发：%s 分发给 %s (房间%s)", CZqKernel_String::Ansi2UTF8(file),
                             CZqKernel_String::Ansi2UTF8(user), roomText);
      }
      return;
    }
    default:
      return;
  }
}

void CServer_Player::deleteFile(const uint8_t* message) {
  const std::string path =
      filePath(reinterpret_cast<const char*>(message + 317), reinterpret_cast<const char*>(message + 1));
  if (path.empty()) return;
  // The room's chairman deletes any shared file; a member only the upload
  // this connection started last (a cancelled upload's partial file).
  const std::string file = textAt(message, 1, 99);
  const std::string roomText = m_frame->GetUserRoomID(BoundName());
  if (file != m_uploadingFile && !m_frame->IsChairman(roomText, BoundName())) {
    m_frame->Log().Write("拒绝删除共享文件：%s 不是主席 (%s)", CZqKernel_String::Ansi2UTF8(BoundName()),
                         CZqKernel_String::Ansi2UTF8(file));
    return;
  }
  if (file == m_uploadingFile) m_uploadingFile.clear();
  if (::unlink(path.c_str()) == 0)
    m_frame->Log().Write("用户%s删除文件%s", CZqKernel_String::Ansi2UTF8(BoundName()), path);
}

void CServer_Player::peerToPeer(const uint8_t* message) {
  // Process-wide connection ids; the first one handed out is 3.
  static std::atomic<uint32_t> s_connectionId{2};
  const std::string target = textAt(message, 317, 30);
  if (target.empty() || !sameRoom(target)) return;
  RelayPeer other;
  {
    sys::ReaderLock media(m_relay->m_mediaLock);
    auto it = m_relay->m_videoPublishers.find(target);
    if (it != m_relay->m_videoPublishers.end()) other = it->second->Peer();
  }
  if (!other) return;
  PeerAddress t, r;
  other->RemoteAddress(t.ipv4, t.port);
  m_peer->RemoteAddress(r.ipv4, r.port);
  const uint32_t id = ++s_connectionId;
  FilePacket toRequester(FileOp::P2pAnswerToRequester);
  std::memcpy(toRequester.fileName, message + 1, 100);
  std::memcpy(toRequester.roomName, message + 317, 100);
  toRequester.fileName[99] = toRequester.roomName[99] = 0;
  FilePacket toTarget = toRequester;
  toTarget.operation = static_cast<uint8_t>(FileOp::P2pAnswerToTarget);
  // Both behind the same address: the requester reaches the target at the
  // local address it gave, on the target's port.
  PeerAddress forRequester = t;
  in_addr local{};
  const std::string localText = textAt(message, 440, 31);
  if (t.ipv4 == r.ipv4 && ::inet_pton(AF_INET, localText.c_str(), &local) == 1)
    forRequester.ipv4 = ntohl(local.s_addr);
  SetPeerAddress(toRequester, forRequester);
  toRequester.connectionId = static_cast<int32_t>(id);
  SetPeerAddress(toTarget, r);
  toTarget.connectionId = static_cast<int32_t>(CZqNetwork_U::SwapID(id));
  // Sent as the shared data is: each waits a bounded time for a slow peer.
  const uint32_t deadline = sys::TickCount32() + kShareWaitMs;
  SendBounded(m_peer, reinterpret_cast<const uint8_t*>(&toRequester), sizeof toRequester, kShareStaleMs,
              deadline);
  SendBounded(other, reinterpret_cast<const uint8_t*>(&toTarget), sizeof toTarget, kShareStaleMs, deadline);
}

void CServer_Player::upload(const uint8_t* message, size_t length) {
  const std::string path =
      filePath(reinterpret_cast<const char*>(message + 317), reinterpret_cast<const char*>(message + 1));
  if (path.empty()) return;
  if (message[316] != 1) {
    // An upload starts afresh.
    m_uploadingFile = textAt(message, 1, 99);
    ::unlink(path.c_str());
    return;
  }
  if (!AppendToFile(path, message + kFileHead, length - kFileHead))
    m_frame->Log().Write("写文件失败: %s", CZqKernel_String::Ansi2UTF8(path));
}

bool CServer_Player::AppendToFile(const std::string& path, const uint8_t* data, size_t size) {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
      std::fprintf(stderr, "写文件失败，第 %d 次重试...\n", attempt);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    size_t left = size;
    while (left > 0) {
      const ssize_t w = ::write(fd, data, left);
      if (w <= 0) break;
      data += w;
      left -= static_cast<size_t>(w);
    }
    ::close(fd);
    return left == 0;
  }
  std::fputs("写文件多次重试失败，放弃写入\n", stderr);
  return false;
}

void CServer_Player::download(const uint8_t* message, size_t length) {
  if (m_fileSending) {
    // One download per connection: a new request only ends the running one.
    m_cancelDownload = true;
    return;
  }
  m_fileSendThread.Stop();  // the last download has ended: its thread is joined
  const std::string path =
      filePath(reinterpret_cast<const char*>(message + 317), reinterpret_cast<const char*>(message + 1));
  if (path.empty()) return;
  m_downloadPath = path;
  std::memcpy(m_downloadName, message + 1, sizeof m_downloadName);
  std::memset(m_downloadTail, 0, sizeof m_downloadTail);
  if (length > kFileHead)
    std::memcpy(m_downloadTail, message + kFileHead, std::min(sizeof m_downloadTail, length - kFileHead));
  m_downloadTail[sizeof m_downloadTail - 1] = 0;
  // A downloaded offer is consumed.
  const std::string roomText = m_frame->GetUserRoomID(BoundName());
  if (!roomText.empty())
    m_frame->DeleteFileShare(roomText, BoundName(),
                             std::string(m_downloadName, ::strnlen(m_downloadName, 99)));
  m_cancelDownload = false;
  m_fileSending = true;
  m_fileSendThread.Start([this](sys::WorkerThread& self) {
    fileSendThread(self);
    m_fileSending = false;
  });
}

void CServer_Player::fileSendThread(const sys::WorkerThread& self) {
  const int fd = ::open(m_downloadPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    FileDownloadPacket missing(FileOp::Download);
    missing.file.state = FileState::DownloadNotFound;
    m_fileSending = false;  // the answer is the last record (see below)
    m_peer->Send(&missing, sizeof missing);
    return;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  std::vector<uint8_t> buffer(kDownloadHead + kDownloadChunk);
  FileDownloadPacket head(FileOp::Download);
  std::memcpy(head.file.fileName, m_downloadName, sizeof m_downloadName);
  std::memcpy(head.folder, m_downloadTail, sizeof head.folder);
  head.file.state = FileState::DownloadStart;
  if (size == 0) m_fileSending = false;  // the head is the whole download
  if (!m_peer->Send(&head, sizeof head)) {
    ::close(fd);
    return;
  }
  head.file.state = FileState::ListEntry;
  head.file.fileSize = size;
  std::memcpy(buffer.data(), &head, sizeof head);
  for (uint64_t offset = 0; offset < size; offset += kDownloadChunk) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kDownloadChunk, size - offset));
    size_t got = 0;
    while (got < n) {
      const ssize_t r =
          ::pread(fd, buffer.data() + kDownloadHead + got, n - got, static_cast<off_t>(offset + got));
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    if (got != n || m_cancelDownload || m_stop || self.StopRequested()) break;
    // One chunk at a time: the queue drains before the next one, so the
    // connection stays usable for the player's other records. A chunk
    // leaves in well under a millisecond on a fast link: a longer look
    // would bound the download to a chunk per look (2 MB/s at 10 ms).
    while (!m_peer->QueueEmpty() && !m_cancelDownload && !m_stop && !self.StopRequested() && m_peer->IsOpen())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_cancelDownload || m_stop || !m_peer->IsOpen()) break;
    // The last record goes out with the download already over: the request
    // the peer sends once it has it starts its next download, where it would
    // otherwise find this one still running and only end it.
    if (offset + n == size) m_fileSending = false;
    if (!m_peer->Send(buffer.data(), kDownloadHead + n)) break;
  }
  ::close(fd);
}
