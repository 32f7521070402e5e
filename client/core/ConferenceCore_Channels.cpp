// The channels to the DIZ: which endpoint, address and port each uses, the
// hellos they send once connected (each carrying the session token after
// its 40-byte head), the connect sequence and the shut-down.
#include <cstring>
#include <iterator>
#include <vector>

#include "client/core/ConferenceCore.h"
#include "client/core/MeetingDispatcher.h"
#include "client/core/WindowEffects.h"
#include "client/protocol/ControlRegistration.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CLogFile.h"
#include "sys/WorkerThread.h"
#include "transport/CZqNetwork.h"
#include "ui/MessageWindow.h"

namespace {

constexpr char kConnectFailed[] = "Connect to server failed!";
constexpr char kInitFailed[] = "Network init failed!";

}  // namespace

sockaddr_in ConferenceCore::mediaAddress(uint16_t port) const {
  sockaddr_in a{};
  MakeAddress(m_settings.connectAddress, port, &a);
  return a;
}

void ConferenceCore::ConnectToDiz(const ConferenceSettings& settings) {
  if (m_connected || m_stopping.load()) return;
  m_connected = true;
  m_settings = settings;
  if (m_settings.connectAddress.empty()) m_settings.connectAddress = m_settings.serverAddress;
  m_slaveMedia = m_settings.connectAddress != m_settings.serverAddress;
  m_state.SetUserName(m_settings.userName);
  m_state.SetRoom(m_settings.room);
  m_state.SetRoomName(m_settings.roomName);
  m_state.SetRoomCreator(m_settings.roomCreator);
  m_state.SetP2pVideo(m_settings.p2pVideo);
  m_registration = std::make_unique<ControlRegistration>(m_settings.userName, m_settings.sessionToken);
  MakeAddress(m_settings.serverAddress, m_settings.controlPort, &m_serverControl);

  m_networkStarted = CZqNetwork::Init() != 0;
  if (m_controlLink.Open()) {
    m_controlLink.Connect(ChannelLink::kMain, m_serverControl);
  } else {
    m_log.Write(kInitFailed);
  }
  m_controlThread.Start([this](std::stop_token stop) { controlThread(stop); });

  ConnectMediaChannels();
  ConnectFileChannel();

  m_window.SetTimer(kVideoStatsTimer, std::chrono::milliseconds(1000));
  m_window.SetTimer(kAudioStatsTimer, std::chrono::milliseconds(1000));
  m_window.SetTimer(kScreenStatsTimer, std::chrono::milliseconds(1000));
  m_window.SetTimer(kLossTimer, std::chrono::milliseconds(15000));
  m_effects.LeaveTopmost();
}

bool ConferenceCore::ConnectMediaChannels() {
  if (m_stopping.load()) return false;
  struct Step {
    ChannelLink& link;
    uint16_t port;
    Receiver kind;
  };
  const Step steps[] = {{m_videoLink, m_settings.videoPort, Receiver::Video},
                        {m_screenLink, m_settings.filePort, Receiver::Screen},
                        {m_audioLink, m_settings.audioPort, Receiver::Audio}};
  for (const Step& step : steps) {
    if (!step.link.Open()) {
      m_log.Write(kInitFailed);
      return false;
    }
    SocketRef s = step.link.Connect(ChannelLink::kMain, mediaAddress(step.port));
    if (!s) m_log.Write(kConnectFailed);
    // The threads start also without a connection: they report it as not
    // connected, which starts its reconnection. The hellos go out once the
    // connection is up.
    if (step.kind == Receiver::Video) startVideoSend(step.link.Get());
    startReceiver(step.kind, std::move(s), true);
  }
  return true;
}

void ConferenceCore::ConnectFileChannel() {
  sys::MutexLock guard(m_fileChannelLock);
  if (m_stopping.load() || m_refused.load()) return;
  if (!m_slaveMedia) {
    // Files travel on the screen connection; there is no file hello.
    m_fileOwnConnection = false;
    m_window.KillTimer(kFileChannelTimer);
    return;
  }
  m_fileOwnConnection = true;
  sockaddr_in server{};
  MakeAddress(m_settings.serverAddress, m_settings.filePort, &server);
  SocketRef s = m_screenLink.Connect(ChannelLink::kSecond, server);
  if (!s) {
    m_log.Write(kConnectFailed);
    m_window.SetTimer(kFileChannelTimer, kFileRetryPeriod);
    return;
  }
  startReceiver(Receiver::File, std::move(s), true);
}

SocketRef ConferenceCore::fileSocket() const {
  return m_screenLink.Get(m_fileOwnConnection.load() ? ChannelLink::kSecond : ChannelLink::kMain);
}

bool ConferenceCore::sendHello(Receiver kind, const SocketRef& socket) {
  // The 40-byte head with the own name, then the session token: the DIZ
  // binds the connection to the session the token names.
  const auto hello = [&](uint8_t mediaKind, uint8_t flagA) {
    MediaHeader h(MediaOp::Hello, static_cast<MediaKind>(mediaKind));
    h.flagA = flagA;
    SetNameUtf8(h.nameA, ownName());
    const std::string& token = m_settings.sessionToken;
    const auto bytes = WithPayload(h, {reinterpret_cast<const uint8_t*>(token.data()), token.size()});
    return socket.Send(bytes.data(), bytes.size(), true);
  };
  switch (kind) {
    case Receiver::Video:
      return hello(static_cast<uint8_t>(MediaKind::Video), VideoHelloCodecFlag(m_settings.videoCodec));
    case Receiver::Screen:
      return hello(static_cast<uint8_t>(MediaKind::Share), 0) &&
             hello(static_cast<uint8_t>(MediaKind::Screen), 0);
    case Receiver::Audio:
      return hello(static_cast<uint8_t>(MediaKind::Audio), 0);
    case Receiver::File:
      return hello(static_cast<uint8_t>(MediaKind::Screen), 0);
    case Receiver::Peer:
      return true;
  }
  return false;
}

void ConferenceCore::Shutdown() {
  if (m_window.OnWindowThread() && m_inControlRecord) {
    // The control thread waits for this handler to return: joining it here
    // would never end.
    postTask([this] { Shutdown(); });
    return;
  }
  // A second caller waits until the first has finished.
  sys::MutexLock guard(m_shutdownLock);
  if (m_stopping.exchange(true)) return;
  for (uint32_t id : {kVideoStatsTimer, kAudioStatsTimer, kRateWindowTimer, kFileChannelTimer, kLossTimer,
                      kScreenStatsTimer})
    m_window.KillTimer(id);
  for (Channel c : {Channel::Control, Channel::Video, Channel::Audio, Channel::P2p, Channel::Screen})
    m_window.KillTimer(ReconnectTimerId(c));
  m_dispatcher->Shutdown();
  m_state.SetCameraOn(false);
  m_state.SetVideoSendEnabled(false);

  ThreadSlot* const slots[] = {&m_audioReconnect, &m_videoReconnect, &m_screenReconnect,
                               &m_reannounce,     &m_imageResend,    &m_videoSend,
                               &m_videoReceive,   &m_screenReceive,  &m_fileReceive,
                               &m_audioReceive,   &m_peer,           &m_controlThread};
  // First no thread starts any more and each is asked to stop; then the
  // connections close, which ends every send, receive and queue wait on
  // them; only then are the threads joined, so none can hold up another.
  for (ThreadSlot* slot : slots) slot->Close();
  ChannelLink* const links[] = {&m_videoLink, &m_screenLink, &m_audioLink, &m_controlLink};
  for (ChannelLink* link : links) {
    link->Close(ChannelLink::kMain);
    link->Close(ChannelLink::kSecond);
  }
  for (ThreadSlot* slot : slots) slot->Join();
  m_log.Write("已经关闭全部线程");
  // Each endpoint's quit waits for its timer thread's period: side by side.
  sys::WorkerThread quits[std::size(links)];
  for (size_t i = 0; i < std::size(links); ++i)
    quits[i].Start([link = links[i]](sys::WorkerThread&) { link->Shut(); });
  for (sys::WorkerThread& t : quits) t.Join();
  if (m_networkStarted) {
    CZqNetwork::Quit();
    m_networkStarted = false;
  }
  m_log.Write("关闭全部socket");
}

SocketRef ConferenceCore::socketOf(Link link) const {
  switch (link) {
    case Link::Control:
      return m_controlLink.Get();
    case Link::Audio:
      return m_audioLink.Get();
    case Link::Video:
      return m_videoLink.Get();
    case Link::Screen:
      return m_screenLink.Get();
    case Link::File:
      return fileSocket();
    case Link::Peer:
      return m_videoLink.Get(ChannelLink::kSecond);
  }
  return {};
}
