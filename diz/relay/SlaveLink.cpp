#include "diz/relay/SlaveLink.h"

#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/records/ProtocolRecords.h"
#include "transport/CZqNetwork.h"
#include "transport/CZqNetwork_U_Stuff.h"

SlaveLink::SlaveLink(std::string master, std::string name, std::string text, std::string secret,
                     CLogFile& log)
    : m_master(std::move(master)),
      m_name(std::move(name)),
      m_text(std::move(text)),
      m_secret(std::move(secret)),
      m_log(log) {}

SlaveLink::~SlaveLink() { Stop(); }

std::vector<uint8_t> SlaveLink::Registration(const std::string& name, const std::string& text,
                                             const std::string& secret) {
  std::vector<uint8_t> r(sizeof(ControlPacketEx), 0);
  r[0] = MediaOp::SlaveRegister;
  r[1] = static_cast<uint8_t>(MediaKind::Video);
  std::memcpy(r.data() + 8, name.data(), std::min<size_t>(29, name.size()));
  std::memcpy(r.data() + 76, secret.data(), std::min<size_t>(29, secret.size()));
  std::memcpy(r.data() + 234, text.data(), std::min<size_t>(99, text.size()));
  return r;
}

bool SlaveLink::Start() {
  std::string host = m_master;
  uint16_t port = kMasterPort;
  if (const size_t colon = host.rfind(':'); colon != std::string::npos) {
    port = static_cast<uint16_t>(std::atoi(host.c_str() + colon + 1));
    host.resize(colon);
  }
  sockaddr_in remote{};
  if (port == 0 || CZqNetwork::IPPort2Addr(host.c_str(), port, &remote) == 0 || remote.sin_addr.s_addr == 0) {
    m_log.Write("主服务器地址%s不可用", m_master);
    return false;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  if (!m_net.Init(&local)) {
    m_log.Write("无法建立到主服务器%s的连接", m_master);
    return false;
  }
  return m_thread.Start([this, remote](sys::WorkerThread& self) { run(self, remote); });
}

void SlaveLink::Stop() {
  {
    sys::MutexLock lock(m_closeLock);
    if (m_stopping || !m_thread.Running()) return;
    m_stopping = true;
    m_quit = true;
    // Closing every connection ends the wait for the master's records.
    m_net.Quit();
  }
  m_thread.Stop();
}

void SlaveLink::run(sys::WorkerThread& self, sockaddr_in remote) {
  const std::vector<uint8_t> registration = Registration(m_name, m_text, m_secret);
  while (!m_quit) {
    CZqNetwork_U_Socket* s = m_net.Connect(&remote, nullptr, 0, 0, 1);
    if (s && s->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED &&
        s->Send(reinterpret_cast<const char*>(registration.data()),
                static_cast<uint32_t>(registration.size()), 0)) {
      m_log.Write("已向主服务器%s注册为%s", m_master, m_name);
      // The master's pair notices tell this server nothing it acts on: it
      // relays between the names its own hellos give.
      CZqNetwork_U_Stuff batch;
      while (!m_quit && s->Recv(&batch, 1) != 0) {
      }
      batch.Free();
      if (!m_quit) m_log.Write("与主服务器%s的连接已断开", m_master);
    }
    {
      sys::MutexLock lock(m_closeLock);
      if (!m_stopping && s) m_net.Close(s);
    }
    self.WaitStop(std::chrono::milliseconds(kRetryMs));
  }
}
