// Peer-to-peer files: the DIZ tells both members, on their video
// connections, each other's address and a connection id; each opens a
// second connection of its video endpoint to the other. One transfer at a
// time.
//
// What a peer may do is narrow. The offering side (39) connects only after
// this client asked to send (38), and takes one record, the answer (41).
// The receiving side (40) asks its user; a refusal is answered (41, byte
// 316 = 0) and the connection closed, and an offer left unanswered for
// m_peerQuestionWait lapses: its connection is closed unread. Only an accepted offer receives, and only the
// offered file, into the folder chosen for this transfer (PeerReceipt); a peer that sends anything else is
// cut off and what it sent removed.
#include <arpa/inet.h>

#include "client/core/ConferenceCore.h"
#include "client/core/PeerReceipt.h"
#include "client/core/StopWait.h"
#include "client/core/WindowEffects.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CLogFile.h"
#include "transport/CZqNetwork_U_Socket.h"

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void ConferenceCore::notePeerRequest(std::span<const uint8_t> record) {
  if (record.size() >= sizeof(FilePacket) && IsFileRecord(record.data(), record.size()) &&
      record[0] == static_cast<uint8_t>(FileOp::P2pRequest))
    m_peerRequestAt = NowMs();
}

void ConferenceCore::startPeerTransfer(bool offering, const FilePacket& packet) {
  if (m_stopping.load()) return;
  if (offering) {
    // Only the answer to this client's own request, once.
    const int64_t askedAt = m_peerRequestAt.exchange(0);
    if (askedAt == 0 || NowMs() - askedAt > kPeerRequestLife.count()) {
      m_log.Write("丢弃没有请求过的点对点连接");
      return;
    }
  }
  const PeerAddress a = GetPeerAddress(packet);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(a.port);
  peer.sin_addr.s_addr = htonl(a.ipv4);
  const uint32_t id = static_cast<uint32_t>(packet.connectionId);
  std::string name(packet.fileName, ::strnlen(packet.fileName, 100));
  // A new offer replaces the transfer under way (its waits end at the stop).
  m_peer.Start(
      [this, offering, peer, id, name](std::stop_token stop) { peerThread(offering, peer, id, name, stop); });
}

void ConferenceCore::peerThread(bool offering, sockaddr_in peer, uint32_t connectionId, std::string wireName,
                                std::stop_token stop) {
  SocketRef s = m_videoLink.Connect(ChannelLink::kSecond, peer, connectionId);
  while (s && s.State() == CZqNetwork_U_Socket::STATE_CONNECTING)
    if (SleepOrStop(stop, std::chrono::milliseconds(10))) break;
  if (s.State() != CZqNetwork_U_Socket::STATE_ESTABLISHED) {
    m_videoLink.Close(ChannelLink::kSecond, s.get());
    if (offering && !stop.stop_requested())
      postTask([this] { m_effects.ShowMessage("P2P文件连接失败", "提示"); });
    return;
  }
  m_log.Write("connect successed!");
  if (offering) {
    m_peerSide = PeerSide{};
    receiveLoop(Receiver::Peer, std::move(s), false, true, stop);
    return;
  }
  const std::string fileName = CZqKernel_String::Ansi2UTF8(wireName);
  auto accepted = std::make_shared<PendingAnswer<bool>>();
  const std::string question = "是否同意接收" + fileName;
  postTask(
      [this, question, accepted] { m_effects.Ask(question, [accepted](bool yes) { accepted->Give(yes); }); });
  const auto yes = accepted->WaitFor(stop, m_peerQuestionWait);
  std::optional<std::string> folder;
  if (yes && *yes) {
    auto chosen = std::make_shared<PendingAnswer<std::string>>();
    postTask(
        [this, chosen] { m_effects.ChooseFolder([chosen](std::string f) { chosen->Give(std::move(f)); }); });
    folder = chosen->Wait(stop);
  }
  if (!yes || (*yes && !folder)) {
    // Not answered in time, or the transfer was replaced, or the client
    // stops: the offer lapses.
    if (!yes) m_log.Write("点对点文件没有回答，关闭连接");
    m_videoLink.Close(ChannelLink::kSecond, s.get());
    return;
  }
  FilePacket answer(FileOp::P2pAnswer);
  const bool receiving = *yes && !folder->empty();
  answer.state = receiving ? 1 : 0;
  s.Send(&answer, sizeof answer, true);
  if (!receiving) {
    // Refused (or no folder chosen): nothing is read; the connection closes
    // once the answer is through.
    const auto deadline = std::chrono::steady_clock::now() + kPeerAnswerWait;
    while (s->Acknowledged() == false && s.State() == CZqNetwork_U_Socket::STATE_ESTABLISHED &&
           std::chrono::steady_clock::now() < deadline)
      if (SleepOrStop(stop, std::chrono::milliseconds(10))) break;
    m_log.Write("退出p2p线程");
    m_videoLink.Close(ChannelLink::kSecond, s.get());
    return;
  }
  PeerReceipt receipt(*folder, wireName);
  m_peerSide = PeerSide{};
  m_peerSide.receipt = &receipt;
  receiveLoop(Receiver::Peer, std::move(s), false, true, stop);
  m_peerSide = PeerSide{};
  if (receipt.SavedPath().empty() && receipt.Why().empty() && !m_stopping.load()) {
    // The connection ended before the whole file came: nothing is kept.
    postSystemMessage("文件接收失败：" + fileName + "  传输没有完成");
  }
}

bool ConferenceCore::peerMessage(const uint8_t* message, size_t size) {
  PeerReceipt* receipt = m_peerSide.receipt;
  if (!receipt) {
    // The offering side takes the answer, once.
    const bool answer = !m_peerSide.answered && size == sizeof(FilePacket) && IsFileRecord(message, size) &&
                        message[0] == static_cast<uint8_t>(FileOp::P2pAnswer);
    if (!answer) {
      m_log.Write("断开点对点连接：对方发送了应答以外的数据");
      return false;
    }
    m_peerSide.answered = true;
    handlers().HandleFileMessage(message, size, FileChannel::Peer);
    return true;
  }
  FilePacket record;
  if (!IsFileRecord(message, size) || !Parse(message, size, record)) {
    receipt->Refuse("不是文件记录");
  } else {
    const auto step = receipt->Take(record, {message + sizeof(FilePacket), size - sizeof(FilePacket)});
    if (step == PeerReceipt::Step::More) return true;
    if (step == PeerReceipt::Step::Done) {
      postSystemMessage("文件已接收：" + receipt->Name() + "  保存到：" + receipt->SavedPath());
      return true;
    }
  }
  m_log.Write("断开点对点连接：%s", receipt->Why());
  // A file already complete stays; anything after it is only dropped.
  if (receipt->SavedPath().empty())
    postSystemMessage("文件接收失败：" + receipt->Name() + "  " + receipt->Why());
  return false;
}
