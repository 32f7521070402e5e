#include "diz/relay/CServer_Player.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/records/RecordAssembler.h"
#include "diz/conference/CMainFrame.h"
#include "kernel/CZqKernel_FPSEx.h"

CServer_Player::CServer_Player(CMainFrame* frame, MediaRelay* relay, bool isControl)
    : m_frame(frame), m_relay(relay), m_isControl(isControl) {}

CServer_Player::~CServer_Player() { Join(); }

void CServer_Player::Join() {
  m_recvThread.Stop();
  m_cancelDownload = true;
  m_fileSendThread.Stop();
}

void CServer_Player::Start(CZqNetwork_U_Socket* connection) {
  m_peer = std::make_shared<WirelayConnection>(connection);
  m_connection = connection;
  m_stop = false;
}

bool CServer_Player::StartWhenData() {
  if (m_threadStarted) return true;
  CZqNetwork_U_Socket* socket = m_connection.load();
  if (!socket) return false;
  // A connection that sent its records and closed at once still has them
  // handled: the batch is read whether or not the close came with it.
  socket->Recv(&m_batch, 0);
  uint32_t count = 0;
  m_batch.Dgs(count);
  if (count == 0) return false;
  m_prefilled = true;
  std::fputs("Incoming a client...\n", stdout);
  m_recvThread.Start([this](sys::WorkerThread&) { RecvThread(); });
  m_threadStarted = true;
  return true;
}

bool CServer_Player::OnPacket(const uint8_t* message, size_t length) {
  if (m_isControl) {
    m_frame->OnControlPacket(m_peer, message, length);
    return true;
  }
  if (length < 12) return false;
  dispatchMedia(message, length);
  return true;
}

bool CServer_Player::Authenticated() const {
  if (m_authenticated.load()) return true;
  const bool now =
      m_isControl ? m_frame->IsAuthenticated(m_peer.get()) : (m_slave.load() || !BoundName().empty());
  if (now) m_authenticated = true;
  return now;
}

std::string CServer_Player::BoundName() const {
  sys::MutexLock lock(m_nameLock);
  return m_boundName;
}

void CServer_Player::RecvThread() {
  CZqKernel_FPSEx pacer;
  pacer.SetDelay(0.005);
  pacer.Delay();
  // Until the connection authenticates, a message may hold only a few
  // kilobytes; then the server's bound holds.
  RecordAssembler assembler(kUnauthenticatedMaxRecord, RecordAssembler::kServerMinRecord);
  bool large = false;
  CZqNetwork_U_Socket* socket = m_peer->Socket();
  // The thread reads until the socket reports its close, also when the
  // connection was reaped meanwhile (a reap closes the socket, and the
  // player's own reference keeps it): what came before the close is handled.
  bool open = true;
  while (open) {
    if (m_prefilled) {
      m_prefilled = false;  // the first data, taken before the thread started
    } else if (socket->Recv(&m_batch, 1) == 0) {
      // What came before the close is in the batch: it is read first.
      std::fputs("退出接收线程\n", stdout);
      open = false;
    }
    uint32_t count = 0;
    CZqNetwork_U_Dg** dgs = m_batch.Dgs(count);
    for (uint32_t i = 0; i < count; ++i) {
      const CZqNetwork_U_Dg* dg = dgs[i];
      const uint64_t dropped = assembler.droppedOversized();
      if (assembler.Add(dg->m_nLen, dg->Payload(), dg->Last() == 1)) {
        OnPacket(assembler.data(), assembler.size());
        // Between two messages: the larger bound takes over.
        if (!large && Authenticated()) {
          assembler = RecordAssembler(RecordAssembler::kServerMaxRecord, RecordAssembler::kServerMinRecord);
          large = true;
        }
      }
      if (assembler.droppedOversized() != dropped)
        m_frame->Log().Write("丢弃过长的消息 (%s)", m_peer->Describe());
    }
    pacer.Delay();
  }
  m_stop = true;
  m_cancelDownload = true;
  m_batch.Free();
  {
    sys::MutexLock lock(m_subscriberLock);
    m_videoSubscribers.clear();
    m_audioSubscribers.clear();
    m_shareSubscribers.clear();
    m_screenSubscribers.clear();
    m_movieSubscribers.clear();
  }
  m_finished = true;
}
