// Peer-to-peer files: the DIZ tells both members, on their video
// connections, each other's address and a connection id; each opens a
// second connection of its video endpoint to the other. The receiving side
// asks its user first and answers the offering side (operation 41, byte
// 316: 1 accepted, 0 refused); both then hand every message of the peer
// connection to the file handler. One transfer at a time.
#include <arpa/inet.h>

#include "client/core/ConferenceCore.h"
#include "client/core/StopWait.h"
#include "client/core/WindowEffects.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CLogFile.h"
#include "transport/CZqNetwork_U_Socket.h"

void ConferenceCore::startPeerTransfer(bool offering, const FilePacket& packet) {
  if (m_stopping.load()) return;
  const PeerAddress a = GetPeerAddress(packet);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(a.port);
  peer.sin_addr.s_addr = htonl(a.ipv4);
  const uint32_t id = static_cast<uint32_t>(packet.connectionId);
  std::string name = GetNameUtf8(packet.fileName);
  // A new offer replaces the transfer under way (its waits end at the stop).
  m_peer.Start(
      [this, offering, peer, id, name](std::stop_token stop) { peerThread(offering, peer, id, name, stop); });
}

void ConferenceCore::peerThread(bool offering, sockaddr_in peer, uint32_t connectionId, std::string fileName,
                                std::stop_token stop) {
  SocketRef s = m_videoLink.Connect(ChannelLink::kSecond, peer, connectionId);
  while (s && s.State() == CZqNetwork_U_Socket::STATE_CONNECTING)
    if (SleepOrStop(stop, std::chrono::milliseconds(10))) return;
  if (s.State() != CZqNetwork_U_Socket::STATE_ESTABLISHED) {
    m_videoLink.Close(ChannelLink::kSecond, s.get());
    if (offering) postTask([this] { m_effects.ShowMessage("P2P文件连接失败", "提示"); });
    return;
  }
  m_log.Write("connect successed!");
  if (!offering) {
    auto accepted = std::make_shared<PendingAnswer<bool>>();
    const std::string question = "是否同意接收" + fileName;
    postTask([this, question, accepted] {
      m_effects.Ask(question, [accepted](bool yes) { accepted->Give(yes); });
    });
    const auto yes = accepted->Wait(stop);
    if (!yes) return;
    FilePacket answer(FileOp::P2pAnswer);
    answer.state = *yes ? 1 : 0;
    if (*yes) {
      auto folder = std::make_shared<PendingAnswer<std::string>>();
      postTask([this, folder] {
        m_effects.ChooseFolder([folder](std::string f) { folder->Give(std::move(f)); });
      });
      const auto chosen = folder->Wait(stop);
      if (!chosen) return;
      sys::MutexLock guard(m_dataLock);
      m_peerSaveFolder = *chosen;
    }
    s.Send(&answer, sizeof answer, true);
  }
  receiveLoop(Receiver::Peer, std::move(s), false, true, stop);
}

std::string ConferenceCore::PeerSaveFolder() const {
  sys::MutexLock guard(m_dataLock);
  return m_peerSaveFolder;
}

void ConferenceCore::SetPeerSaveFolder(std::string folder) {
  sys::MutexLock guard(m_dataLock);
  m_peerSaveFolder = std::move(folder);
}
