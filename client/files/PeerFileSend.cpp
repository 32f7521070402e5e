#include "client/files/PeerFileSend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "client/files/FileLink.h"
#include "client/files/FileReads.h"
#include "common/records/ProtocolRecords.h"

namespace {

constexpr size_t kHead = sizeof(FilePacket);

}  // namespace

bool PeerFileSend::Start(Job job) {
  if (m_running.load()) return false;
  m_thread.Stop();
  m_cancel = false;
  m_running = true;
  const bool started = m_thread.Start([this, job = std::move(job)](sys::WorkerThread& self) {
    const Result result = run(self, job);
    m_running = false;
    m_events.PeerSendEnded(result);
  });
  if (!started) m_running = false;
  return started;
}

PeerFileSend::Result PeerFileSend::run(sys::WorkerThread& self, const Job& job) {
  const int fd = ::open(job.path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return Result::NotOpened;
  }
  const uint64_t total = static_cast<uint64_t>(st.st_size);
  FilePacket head(FileOp::P2pData);
  SetName(head.fileName, job.wireName);
  head.fileSize = total;
  head.state = 0;
  auto end = [&](Result r) {
    ::close(fd);
    return r;
  };
  if (!m_peer.Send(Bytes(head), self.Token())) return end(Result::SendFailed);
  m_events.PeerSendStarted(total);
  head.state = 1;
  std::vector<uint8_t> record(kHead + static_cast<size_t>(std::min<uint64_t>(kChunkBytes, total)));
  std::memcpy(record.data(), &head, kHead);
  for (uint64_t offset = 0; offset < total;) {
    if (self.StopRequested()) {
      m_peer.Close();
      return end(Result::Stopped);
    }
    if (m_cancel.load()) {
      m_peer.Close();
      return end(Result::Cancelled);
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, total - offset));
    if (!files::ReadAt(fd, record.data() + kHead, n, offset) ||
        !m_peer.Send({record.data(), kHead + n}, self.Token())) {
      m_peer.Close();
      return end(self.StopRequested() ? Result::Stopped : Result::SendFailed);
    }
    offset += n;
    m_events.PeerSendProgress(offset, total);
  }
  ::close(fd);
  self.WaitStop(job.closeDelay);
  m_peer.Close();
  return Result::Done;
}
