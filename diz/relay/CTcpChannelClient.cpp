#include "diz/relay/CTcpChannelClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "diz/relay/CTcpChannelServer.h"
#include "sys/Tick.h"
#include "transport/CZqNetwork_U_Socket.h"

using namespace tcpchannel;

CTcpChannelClient::CTcpChannelClient(CTcpChannelServer& server, int32_t id, CZqNetwork_U_Socket* socket,
                                     uint32_t now)
    : m_server(server), m_id(id), m_socket(socket), m_acceptedAt(now) {
  m_strangerSince = now;
  m_socket->AddRef();
  const sockaddr_in a = m_socket->RemoteAddr();
  m_address = ntohl(a.sin_addr.s_addr);
  m_port = ntohs(a.sin_port);
}

CTcpChannelClient::~CTcpChannelClient() {
  Quit();
  Join();
  m_batch.Free();
  m_socket->Release();
}

void CTcpChannelClient::Start() {
  m_sendThread.Start([this](sys::WorkerThread&) { sendThread(); });
  m_recvThread.Start([this](sys::WorkerThread&) { recvThread(); });
}

std::string CTcpChannelClient::Describe() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u:%u", m_address >> 24, (m_address >> 16) & 255,
                (m_address >> 8) & 255, m_address & 255, m_port);
  return buf;
}

bool CTcpChannelClient::PeerProven() const { return m_socket->PeerProven(); }

uint32_t CTcpChannelClient::QueueAge() const {
  std::lock_guard lock(m_socket->m_SendLock);
  if (m_socket->m_SendQueue.Count() == 0) return 0;
  return sys::TickCount32() - m_socket->m_SendQueue.First()->m_nTick;
}

bool CTcpChannelClient::mediaWouldWait() const {
  std::lock_guard lock(m_socket->m_SendLock);
  const uint32_t waiting = m_socket->m_SendQueue.Count();
  return waiting > kMaxWaitingDatagrams ||
         (waiting > 0 && sys::TickCount32() - m_socket->m_SendQueue.First()->m_nTick > kStaleMs);
}

size_t CTcpChannelClient::QueuedRecords() {
  std::lock_guard lock(m_queueLock);
  return m_queue.size();
}

bool CTcpChannelClient::PushSend(std::vector<uint8_t> record) { return push(std::move(record), false); }

bool CTcpChannelClient::PushMedia(std::vector<uint8_t> record) { return push(std::move(record), true); }

bool CTcpChannelClient::push(std::vector<uint8_t> record, bool media) {
  if (m_quit || record.empty() || record.size() >= kMaxLength) return false;
  {
    std::lock_guard lock(m_queueLock);
    const size_t bound = media ? kMaxQueuedMedia : kMaxQueued;
    if (m_queue.size() > bound || m_queuedBytes + record.size() > kMaxQueuedBytes) {
      // Told once per run of losses, so a flood does not flood the log.
      if (m_dropped++ == 0) m_server.NoteQueueFull(*this, media);
      return false;
    }
    m_dropped = 0;
    m_queuedBytes += record.size();
    m_queue.push_back(Entry{std::move(record), media});
  }
  m_queueCond.notify_one();
  return true;
}

void CTcpChannelClient::Quit() {
  m_quit = true;
  m_cancelFileSend = true;
  m_queueCond.notify_all();
}

void CTcpChannelClient::Join() {
  m_recvThread.Stop();
  m_sendThread.Stop();
  m_fileThread.Stop();
}

void CTcpChannelClient::sendThread() {
  for (;;) {
    Entry e;
    {
      std::unique_lock lock(m_queueLock);
      m_queueCond.wait(lock, [this] { return m_quit || !m_queue.empty(); });
      if (m_quit) break;
      e = std::move(m_queue.front());
      m_queue.pop_front();
      m_queuedBytes -= e.bytes.size();
    }
    m_queueCond.notify_all();  // a download waits for the queue to drain
    // Media that would arrive late is skipped instead; everything else
    // waits for room in the connection's window, on this thread only.
    if (e.media && mediaWouldWait()) continue;
    if (m_socket->Send(reinterpret_cast<const char*>(e.bytes.data()), static_cast<uint32_t>(e.bytes.size()),
                       e.media ? 0 : 1) == 0) {
      m_server.ConnectionFailed(*this);
      break;
    }
  }
  std::lock_guard lock(m_queueLock);
  m_queue.clear();
  m_queuedBytes = 0;
}

void CTcpChannelClient::recvThread() {
  const TcpStreamReader::Handler handler = [this](uint8_t type, const uint8_t* body, size_t size) {
    return m_server.OnMessage(*this, type, body, size) != -1;
  };
  bool go = true;
  while (go && !m_quit) {
    // What came before a close is in the last batch: it is read first.
    const bool open = m_socket->Recv(&m_batch, 1) != 0;
    uint32_t count = 0;
    CZqNetwork_U_Dg** dgs = m_batch.Dgs(count);
    for (uint32_t i = 0; i < count && go && !m_quit; ++i) {
      const CZqNetwork_U_Dg* dg = dgs[i];
      if (dg->m_nLen <= CZqNetwork_U_Dg::kHeaderLen) continue;
      go = m_reader.Feed(reinterpret_cast<const uint8_t*>(dg->Payload()),
                         dg->m_nLen - CZqNetwork_U_Dg::kHeaderLen, handler);
    }
    m_batch.Free();
    if (!open) break;
  }
  m_batch.Free();
  m_finished = true;
  m_server.Wake();
}

bool CTcpChannelClient::StartFileSend(const std::string& path, const std::string& fileName) {
  if (m_fileSending) return false;
  m_fileThread.Stop();  // the previous one, which has ended
  m_fileSending = true;
  m_cancelFileSend = false;
  m_fileThread.Start([this, path, fileName](sys::WorkerThread&) { fileSendThread(path, fileName); });
  return true;
}

void CTcpChannelClient::fileSendThread(std::string path, std::string fileName) {
  TcpFileHeader h{};
  PutName(reinterpret_cast<uint8_t*>(h.fileName), fileName, sizeof h.fileName);
  auto send = [&](const uint8_t* data, size_t size) {
    std::vector<uint8_t> body(sizeof h + size);
    std::memcpy(body.data(), &h, sizeof h);
    if (size) std::memcpy(body.data() + sizeof h, data, size);
    return PushSend(MakeRecord(TcpType::Download, body));
  };
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // The channel's size field has 32 bits: a file of 4 GiB or more is not
  // offered at all rather than cut short.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0xFFFFFFFFll) {
    if (fd >= 0) ::close(fd);
    std::memset(h.fileName, 0, sizeof h.fileName);
    h.phase = kPhaseEnd;
    m_fileSending = false;  // the answer is the last record (see below)
    send(nullptr, 0);
    return;
  }
  h.size = static_cast<uint32_t>(st.st_size);
  h.phase = kPhaseStart;
  if (st.st_size == 0) m_fileSending = false;  // the head is the whole download
  send(nullptr, 0);
  h.phase = kPhaseData;
  std::vector<uint8_t> chunk(kFileChunk);
  uint64_t offset = 0;
  while (offset < static_cast<uint64_t>(st.st_size) && !m_quit && !m_cancelFileSend) {
    // The next chunk goes once the queue has drained: a download never
    // crowds out the connection's other records.
    {
      std::unique_lock lock(m_queueLock);
      m_queueCond.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_quit || m_queue.empty(); });
      if (!m_queue.empty()) continue;
    }
    const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset));
    if (n <= 0) break;
    // The last record goes out with the download already over: the request
    // the peer sends once it has it starts its next download, where it would
    // otherwise find this one still running and only end it.
    if (offset + static_cast<uint64_t>(n) >= static_cast<uint64_t>(st.st_size)) m_fileSending = false;
    if (!send(chunk.data(), static_cast<size_t>(n))) break;
    offset += static_cast<uint64_t>(n);
  }
  ::close(fd);
  m_fileSending = false;
}
