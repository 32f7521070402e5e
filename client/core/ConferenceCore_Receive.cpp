// The receive threads of the audio, video, screen, file and peer-to-peer
// connections: one loop shape that watches the connection, reports it as
// connected or lost, joins its datagrams into messages and hands each to
// the channel's handler. A connected thread sleeps on its connection until
// data comes, looking at its stop request every kReceiveWait. A media
// thread whose connection is lost ends; its reconnection starts a new one.
#include <cstring>

#include "client/core/AudioReceiver.h"
#include "client/core/ConferenceCore.h"
#include "common/records/ProtocolRecords.h"
#include "common/records/RecordAssembler.h"
#include "common/util/CLogFile.h"
#include "kernel/CZqKernel_FPSEx.h"
#include "kernel/CZqKernel_String.h"
#include "transport/CZqNetwork_U_Socket.h"
#include "ui/MessageWindow.h"

namespace {

// How long a connected receive thread sleeps on its connection at most
// before it looks at its stop request (the close of the connection, as at
// shut-down, wakes it at once).
constexpr std::chrono::milliseconds kReceiveWait{20};

struct ReceiverRow {
  double periodSeconds;  // how often the state of a connecting connection is looked at
  bool texts;            // reports its state to the window
  Channel channel;       // whose texts
  int pane;              // its status pane; 0: the screen channel's own message
  const char* connectedMessage;
  const char* lostMessage;
  int startupStep;  // reported on connect, 0 for none
  const char* startLog;
  const char* endLog;
};

// By Receiver: audio, video, screen, file, peer.
const ReceiverRow kRows[] = {
    {0.01, true, Channel::Audio, ConferenceCore::kAudioPane, "音频信道已经连接", "音频信道已经断开", 1,
     nullptr, "关闭音频接收线程"},
    {0.001, true, Channel::Video, ConferenceCore::kVideoPane, "视频信道已经连接", "视频信道已经断开", 2,
     "正在打开视频接收线程", "关闭视频接收线程"},
    {0.001, true, Channel::Screen, 0, "屏幕信道已经连接", "屏幕信道已经断开", 0, "正在打开文件接收线程",
     "关闭文件接收线程"},
    {0.001, false, Channel::Screen, 0, nullptr, nullptr, 0, nullptr, nullptr},
    {0.01, false, Channel::P2p, 0, nullptr, nullptr, 0, nullptr, "退出p2p线程"},
};

}  // namespace

void ConferenceCore::startReceiver(Receiver kind, SocketRef socket, bool helloOnConnect) {
  ThreadSlot* slot = kind == Receiver::Audio    ? &m_audioReceive
                     : kind == Receiver::Video  ? &m_videoReceive
                     : kind == Receiver::Screen ? &m_screenReceive
                     : kind == Receiver::File   ? &m_fileReceive
                                                : &m_peer;
  auto ref = std::make_shared<SocketRef>(std::move(socket));
  slot->Start([this, kind, helloOnConnect, ref](std::stop_token stop) {
    receiveLoop(kind, std::move(*ref), helloOnConnect, false, stop);
  });
}

void ConferenceCore::receiveLoop(Receiver kind, SocketRef socket, bool helloOnConnect, bool connected,
                                 std::stop_token stop) {
  const ReceiverRow& row = kRows[static_cast<int>(kind)];
  if (row.startLog) m_log.Write(row.startLog);
  RecordAssembler assembler(kMediaBufferBytes, kMinMediaMessage);
  CZqNetwork_U_Stuff batch;
  CZqKernel_FPSEx pacer;
  pacer.SetDelay(row.periodSeconds);
  for (;;) {
    if (!connected) {
      pacer.Delay();
      if (stop.stop_requested()) break;
      const int state = socket.State();
      if (state == CZqNetwork_U_Socket::STATE_CONNECTING) continue;
      if (state == CZqNetwork_U_Socket::STATE_ESTABLISHED) {
        connected = true;
        m_log.Write("connect successed!");
        onReceiverConnected(kind, socket, helloOnConnect);
        continue;
      }
      m_log.Write("connect failed!");
      onReceiverLost(kind, socket, false);
      break;
    }
    if (stop.stop_requested()) break;
    const bool open = socket->Recv(&batch, kReceiveWait) != 0;
    uint32_t count = 0;
    CZqNetwork_U_Dg** dgs = batch.Dgs(count);
    bool cut = false;
    for (uint32_t i = 0; i < count && !stop.stop_requested() && !cut; ++i)
      if (assembler.Add(dgs[i]->m_nLen, dgs[i]->Payload(), dgs[i]->Last() == 1))
        cut = !deliver(kind, assembler.data(), assembler.size());
    if (cut) {
      m_log.Write("disconnect!");
      onReceiverLost(kind, socket, true);
      break;
    }
    if (!open) {
      m_log.Write("disconnect!");
      onReceiverLost(kind, socket, true);
      break;
    }
  }
  batch.Free();
  if (row.endLog) m_log.Write(row.endLog);
}

void ConferenceCore::onReceiverConnected(Receiver kind, const SocketRef& socket, bool hello) {
  const ReceiverRow& row = kRows[static_cast<int>(kind)];
  if (hello) sendHello(kind, socket);
  if (kind == Receiver::Video) m_videoConnected = true;
  if (kind == Receiver::File) m_window.KillTimer(kFileChannelTimer);
  if (!row.texts) return;
  postChannelState(kind, true);
  if (row.startupStep) postStartupStep(row.startupStep);
}

void ConferenceCore::postChannelState(Receiver kind, bool connected) {
  const ReceiverRow& row = kRows[static_cast<int>(kind)];
  const std::string text = ChannelStatusText(row.channel, connected);
  if (row.pane)
    postStatus(row.pane, text);
  else
    postScreenStatus(text);
  postSystemMessage(connected ? row.connectedMessage : row.lostMessage);
}

void ConferenceCore::onReceiverLost(Receiver kind, const SocketRef& socket, bool wasConnected) {
  switch (kind) {
    case Receiver::Audio:
      m_audioLink.Close(ChannelLink::kMain, socket.get());
      break;
    case Receiver::Video:
      m_videoConnected = false;
      m_videoLink.Close(ChannelLink::kMain, socket.get());
      break;
    case Receiver::Screen:
      m_screenLink.Close(ChannelLink::kMain, socket.get());
      break;
    case Receiver::File:
      // The file connection comes back with the retry timer or with the
      // next screen reconnect.
      if (!wasConnected) m_log.Write("Connect to server failed!");
      m_screenLink.Close(ChannelLink::kSecond, socket.get());
      if (!m_stopping.load() && !m_refused.load()) m_window.SetTimer(kFileChannelTimer, kFileRetryPeriod);
      return;
    case Receiver::Peer:
      m_videoLink.Close(ChannelLink::kSecond, socket.get());
      return;
  }
  postChannelState(kind, false);
}

bool ConferenceCore::deliver(Receiver kind, const uint8_t* message, size_t size) {
  ChannelHandlers* h = &handlers();
  switch (kind) {
    case Receiver::Audio:
      handleAudioMessage(message, size);
      return true;
    case Receiver::Video:
      handleVideoMessage(message, size);
      return true;
    case Receiver::Screen:
      // The window thread handles screen records, in arrival order.
      m_window.Post(wm::kScreenChannelFileMessage, 0, 0, std::vector<uint8_t>(message, message + size));
      return true;
    case Receiver::File:
      h->HandleFileMessage(message, size, FileChannel::File);
      return true;
    case Receiver::Peer:
      return peerMessage(message, size);
  }
  return true;
}

void ConferenceCore::handleAudioMessage(const uint8_t* message, size_t size) {
  if (!message || size < 2) return;
  const uint8_t kind = message[1];
  if (kind == static_cast<uint8_t>(MediaKind::Audio)) m_stats.AddAudioReceived(size);
  if (kind == static_cast<uint8_t>(MediaKind::MicrophoneOffNamed)) {
    MediaHeader h;
    if (Parse(message, size, h) && GetName(h.nameA) == CZqKernel_String::UTF82Ansi(ownName()))
      m_state.SetMicrophoneOffUnheard();
    return;
  }
  if (kind == static_cast<uint8_t>(MediaKind::MicrophoneOff)) {
    // Operation 1: somebody listens again.
    if (message[0] == MediaOp::Subscribe)
      m_state.SetMicrophoneOnHeardAgain();
    else
      m_state.SetMicrophoneOffUnheard();
    return;
  }
  // Only audio data is decoded: anything else would be noise to the decoder.
  if (kind != static_cast<uint8_t>(MediaKind::Audio) || !m_state.SpeakerOn() || !m_audioReceiver) return;
  AudioPacket head;
  std::span<const uint8_t> frame;
  if (!ParseAudio(message, size, head, frame)) return;
  m_audioReceiver->OnAudioRecord(head.userId, frame.data(), frame.size(), head.codingMode);
}

void ConferenceCore::handleVideoMessage(const uint8_t* message, size_t size) {
  if (IsFileRecord(message, size)) {
    const uint8_t op = message[0];
    if (op == static_cast<uint8_t>(FileOp::P2pAnswerToRequester) ||
        op == static_cast<uint8_t>(FileOp::P2pAnswerToTarget)) {
      FilePacket p;
      if (Parse(message, size, p))
        startPeerTransfer(op == static_cast<uint8_t>(FileOp::P2pAnswerToRequester), p);
      return;
    }
  }
  if (size >= sizeof(MediaHeader) && message[0] == MediaOp::Data &&
      message[1] == static_cast<uint8_t>(MediaKind::Video)) {
    m_stats.AddVideoReceived(size);
    m_stats.AddVideoPacket();
    m_receiveStats.AddVideoReceived();
  }
  handlers().HandleVideoMessage(message, size);
}
