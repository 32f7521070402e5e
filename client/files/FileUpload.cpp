#include "client/files/FileUpload.h"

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

constexpr size_t kHead = sizeof(FilePacket);  // 472

FilePacket uploadRecord(FileOp op, const FileUpload::Job& job) {
  FilePacket p(op);
  SetName(p.fileName, job.wireName);
  SetName(p.roomName, job.roomName);
  return p;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool FileUpload::Start(Job job) {
  if (m_running.load()) return false;
  m_thread.Stop();  // the last upload has ended: its thread is joined
  m_cancel = false;
  m_running = true;
  const bool started = m_thread.Start([this, job = std::move(job)](sys::WorkerThread& self) {
    const Result result = run(self, job);
    m_running = false;
    m_events.UploadEnded(result);
  });
  if (!started) m_running = false;
  return started;
}

bool FileUpload::sendDelete(const Job& job) {
  // A head alone goes at once, also after a stop.
  const FilePacket del = uploadRecord(FileOp::Delete, job);
  return m_channel.Send(Bytes(del), {});
}

FileUpload::Result FileUpload::run(const sys::WorkerThread& self, const Job& job) {
  Fd file{::open(job.path.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st {};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Result::NotOpened;
  const uint64_t total = static_cast<uint64_t>(st.st_size);
  if (!m_channel.Exists()) return Result::NoChannel;
  FilePacket head = uploadRecord(FileOp::UploadChunk, job);
  head.state = 0;
  if (!m_channel.Send(Bytes(head), self.Token())) return Result::NoChannel;
  m_events.UploadStarted(total);
  const size_t chunk = std::max<size_t>(job.chunkBytes, 1);
  head.state = 1;
  std::vector<uint8_t> record(kHead + static_cast<size_t>(std::min<uint64_t>(chunk, total)));
  std::memcpy(record.data(), &head, kHead);
  for (uint64_t offset = 0; offset < total;) {
    // A cancel wins over a stop: a dialog that closes cancels first.
    if (m_cancel.load()) {
      sendDelete(job);
      return Result::Cancelled;
    }
    if (self.StopRequested()) return Result::Stopped;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk, total - offset));
    if (!files::ReadAt(file.fd, record.data() + kHead, n, offset)) {
      sendDelete(job);
      return Result::ReadFailed;
    }
    if (!m_channel.Exists() || !m_channel.Send({record.data(), kHead + n}, self.Token()))
      return self.StopRequested() && !m_cancel.load() ? Result::Stopped : Result::ChannelLost;
    offset += n;
    m_events.UploadProgress(offset, total);
  }
  return Result::Done;
}

std::string_view FileUpload::ResultName(Result result) {
  switch (result) {
    case Result::Done:
      return "done";
    case Result::NotOpened:
      return "not opened";
    case Result::NoChannel:
      return "no channel";
    case Result::ChannelLost:
      return "channel lost";
    case Result::ReadFailed:
      return "read failed";
    case Result::Cancelled:
      return "cancelled";
    case Result::Stopped:
      return "stopped";
  }
  return "?";
}
