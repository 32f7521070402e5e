// The core's window timers: the reconnect ticks that the channels' "not
// connected" texts start, the file channel's retry and the statistics
// panes.
#include "client/core/ConferenceCore.h"
#include "client/core/MeetingDispatcher.h"
#include "client/core/WindowEffects.h"
#include "ui/MessageWindow.h"

bool ConferenceCore::OnTimer(uint32_t timerId) {
  switch (timerId) {
    case 1234:  // control channel down
      onControlReconnected();
      // The configured DIZ is to route this client through the slave
      // again: the control thread sends it once the connection is
      // registered (sent at once, it would reach the DIZ ahead of the
      // registration, or not at all while the channel is down).
      if (m_slaveMedia) m_slaveRouteOwed = true;
      return true;
    case 1235:
      StartVideoReconnect();
      return true;
    case 1236:
      StartAudioReconnect();
      return true;
    case 1237:  // the peer-to-peer text: nothing to reconnect
      return true;
    case 1238:
      StartScreenReconnect();
      return true;
    case kFileChannelTimer:
      // The file connection of a slave meeting is tried again (the screen
      // reconnect would bring it back too, but the screen may stay up).
      ConnectFileChannel();
      return true;
    case kAudioStatsTimer:
      if (auto text = m_stats.AudioTick()) m_effects.SetStatusPaneText(kAudioRatePane, *text);
      return true;
    case kVideoStatsTimer: {
      std::optional<TrafficStatistics::Chairman> chairman;
      if (m_state.IsChairman() && m_state.AutoVideoSync())
        chairman = TrafficStatistics::Chairman{m_state.Subscriptions(Subscription::Video).size(),
                                               m_state.Subscriptions(Subscription::Audio).size(),
                                               m_state.MemberCount()};
      if (auto texts = m_stats.VideoTick(chairman)) {
        m_effects.SetStatusPaneText(kVideoRatePane, texts->rates);
        m_effects.SetStatusPaneText(kChairmanSyncPane, texts->chairman);
      }
      return true;
    }
    case kScreenStatsTimer:
      if (auto text = m_stats.ScreenTick()) m_effects.SetStatusPaneText(kScreenRatePane, *text);
      return true;
    case kLossTimer:
      m_effects.SetStatusPaneText(kLossPane, m_stats.LossTick());
      return true;
    case kRateWindowTimer:
      m_stats.ResetRateWindow();
      return true;
    default:
      return m_dispatcher->OnTimer(timerId);
  }
}
