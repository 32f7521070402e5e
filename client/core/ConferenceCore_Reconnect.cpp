// Reconnection of the audio, video and screen channels: at most one
// reconnect thread per kind (started from the channel's reconnect timer),
// which stops and joins the channel's old threads, opens a fresh endpoint
// and connection, starts the new threads, sends the hello after 1 s and,
// 5 s later, subscribes again to every stream it had subscribed to. The
// re-announce thread tells the room the own device state 4 s after the
// control channel's last reconnect tick.
#include "client/core/ConferenceCore.h"
#include "client/core/StopWait.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CLogFile.h"
#include "transport/CZqNetwork_U_Socket.h"
#include "ui/MessageWindow.h"

namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

uint32_t ConferenceCore::ReconnectsStarted(Channel channel) const {
  switch (channel) {
    case Channel::Video:
      return m_reconnects[0].load();
    case Channel::Audio:
      return m_reconnects[1].load();
    case Channel::Screen:
      return m_reconnects[2].load();
    default:
      return 0;
  }
}

bool ConferenceCore::StartVideoReconnect() {
  if (!m_stopping.load() && !m_refused.load() &&
      m_videoReconnect.StartIfIdle([this](std::stop_token stop) { videoReconnectThread(stop); }))
    ++m_reconnects[0];
  return true;
}

bool ConferenceCore::StartAudioReconnect() {
  if (!m_stopping.load() && !m_refused.load() &&
      m_audioReconnect.StartIfIdle([this](std::stop_token stop) { audioReconnectThread(stop); }))
    ++m_reconnects[1];
  return true;
}

bool ConferenceCore::StartScreenReconnect() {
  if (!m_stopping.load() && !m_refused.load() &&
      m_screenReconnect.StartIfIdle([this](std::stop_token stop) { screenReconnectThread(stop); }))
    ++m_reconnects[2];
  return true;
}

SocketRef ConferenceCore::reconnectLink(ChannelLink& link, uint16_t port, std::stop_token stop) {
  if (stop.stop_requested()) return {};
  if (!link.Open()) {
    m_log.Write("Network init failed!");
    return {};
  }
  SocketRef s = link.Connect(ChannelLink::kMain, mediaAddress(port));
  // The transport gives up after about 10 s; the stop ends the wait sooner.
  while (s && s.State() == CZqNetwork_U_Socket::STATE_CONNECTING)
    if (SleepOrStop(stop, std::chrono::milliseconds(10))) return {};
  if (s.State() != CZqNetwork_U_Socket::STATE_ESTABLISHED) {
    m_log.Write("Connect to server failed!");
    link.Close(ChannelLink::kMain);
    return {};
  }
  return s;
}

void ConferenceCore::audioReconnectThread(std::stop_token stop) {
  m_audioReceive.Stop();
  m_audioLink.Shut();
  reconnectAudioChannel(stop);
}

void ConferenceCore::videoReconnectThread(std::stop_token stop) {
  // The peer-to-peer connection lives on the video endpoint and goes with it.
  m_videoSend.Stop();
  m_videoReceive.Stop();
  m_peer.Stop();
  m_videoLink.Shut();
  reconnectVideoChannel(stop);
}

void ConferenceCore::screenReconnectThread(std::stop_token stop) {
  m_screenReceive.Stop();
  m_fileReceive.Stop();
  m_screenLink.Shut();
  reconnectScreenChannel(stop);
}

bool ConferenceCore::reconnectAudioChannel(std::stop_token stop) {
  SocketRef s = reconnectLink(m_audioLink, m_settings.audioPort, stop);
  if (!s) return false;
  startReceiver(Receiver::Audio, m_audioLink.Get(), false);
  if (SleepOrStop(stop, kHelloDelay)) return false;
  sendHello(Receiver::Audio, s);
  postSystemMessage("5秒后重新恢复音频数据");
  if (SleepOrStop(stop, kResubscribeDelay)) return false;
  const std::string own = ownName();
  resubscribe(Subscription::Audio, Medium::Audio,
              [&](const std::string& name) { SendAudioSubscribe(name, own); });
  return true;
}

bool ConferenceCore::reconnectScreenChannel(std::stop_token stop) {
  SocketRef s = reconnectLink(m_screenLink, m_settings.filePort, stop);
  if (!s) return false;
  ConnectFileChannel();
  startReceiver(Receiver::Screen, m_screenLink.Get(), false);
  if (SleepOrStop(stop, kHelloDelay)) return false;
  sendHello(Receiver::Screen, s);
  postSystemMessage("5秒后重新恢复屏幕数据");
  if (SleepOrStop(stop, kResubscribeDelay)) return false;
  const std::string own = ownName();
  resubscribe(Subscription::Screen, Medium::Screen,
              [&](const std::string& name) { WatchUserScreen(name, own); });
  resubscribe(Subscription::Share, Medium::Documents,
              [&](const std::string& name) { SendShareSubscribe(name); });
  return true;
}

void ConferenceCore::resubscribe(Subscription kind, uint8_t medium,
                                 const std::function<void(const std::string&)>& subscribe) {
  const bool chairman = m_state.IsChairman();
  for (const std::string& name : m_state.Subscriptions(kind)) {
    if (chairman) {
      SendChairmanVideoSync(name, medium, 1);
    } else {
      SendMediaSendSwitch(name, medium, 1);
      subscribe(name);
    }
  }
}

bool ConferenceCore::reconnectVideoChannel(std::stop_token stop) {
  SocketRef s = reconnectLink(m_videoLink, m_settings.videoPort, stop);
  if (!s) return false;
  startVideoSend(m_videoLink.Get());
  startReceiver(Receiver::Video, m_videoLink.Get(), false);
  if (SleepOrStop(stop, kHelloDelay)) return false;
  sendHello(Receiver::Video, s);
  // Said before the wait, as for audio and screen.
  postSystemMessage("5秒后重新恢复视频数据");
  if (SleepOrStop(stop, kResubscribeDelay)) return false;
  ChannelHandlers* h = &handlers();
  for (const std::string& name : m_state.Subscriptions(Subscription::Video)) {
    if (m_state.IsChairman() && m_state.AutoVideoSync()) {
      ControlPacket p = controlRecord(static_cast<uint8_t>(ControlType::ChairmanVideoSync), true);
      p.p40 = Medium::Video;
      p.p41 = 1;
      p.p43 = static_cast<uint8_t>(h->VideoWindowSlot(name));
      SetNameUtf8(p.nameB, name);
      sendControl(p);
    } else {
      h->ReopenUserVideo(name);
      SendMediaSendSwitch(name, Medium::Video, 1);
    }
  }
  return true;
}

void ConferenceCore::onControlReconnected() {
  // The latest tick counts: the state is told 4 s after it.
  m_reannounceAt = SteadyMs() + kReannounceDelay.count();
  m_reannounce.StartIfIdle([this](std::stop_token stop) { reannounceThread(stop); });
}

void ConferenceCore::reannounceThread(std::stop_token stop) {
  for (;;) {
    const int64_t due = m_reannounceAt.load();
    const int64_t wait = due - SteadyMs();
    if (wait > 0) {
      if (SleepOrStop(stop, std::chrono::milliseconds(wait))) return;
      continue;
    }
    SendUserStateUpdate("", ownName(), m_state.VideoDeviceOk() ? 1 : 0, m_state.AudioDeviceOk() ? 1 : 0);
    if (m_reannounceAt.load() == due) return;  // no tick came meanwhile
  }
}
