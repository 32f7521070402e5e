// What the chairman switches for the room and how this client follows: the
// media of a member (its state bytes, the subscriptions, the video windows
// and the own devices), the layout, the video slots, the subtitles,
// polling and the remote camera, the removal of a member, the screen
// sharing requests; and the operations on every stream at once.
#include "client/core/ConferenceCore.h"
#include "client/core/MeetingContent.h"
#include "client/core/MeetingDispatcher.h"
#include "client/core/MeetingMedia.h"
#include "client/protocol/VideoLayout.h"
#include "client/protocol/VideoWindowRules.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CLogFile.h"
#include "ui/MessageWindow.h"

namespace {

namespace cmd = videolayout::cmd;

using videowindows::kRecordRemote, videowindows::kSplitSync, videowindows::kSubtitle;
constexpr char kSplitSyncQuestion[] =
    "该功能把分屏的视频通过屏幕方式传到观众，观众看的分屏和主席看到保持同步（大大减少多分屏视频带来的视频叠加"
    "的带宽）"
    "，原来的视频同步方式取消，并打开主席控制模式，如果取消该功能后恢复视频同步方式，";

}  // namespace

// --- Layout -------------------------------------------------------------------

void MeetingDispatcher::onViewSync(const Packet& p) {
  // Only the chairman in this client's list lays out its windows.
  if (!isChairmanName(GetNameUtf8(p.nameB))) return;
  if (m_state.IsChairman() && m_state.ConferenceMode() == 1) return;
  if (m_effects.RestoreFullScreenVideo()) m_effects.ShowNotice("主席正在进行控制，退出全屏模式");
  const int code = p.p40;
  const uint8_t panes = p.flagA;
  if (code == ConferenceCore::kAllPanesCode) {
    m_effects.RunWindowCommand(panes != 0 ? cmd::kOpenVideoWindow : cmd::kCloseVideoWindow);
    return;
  }
  if (const auto state = videolayout::PaneStateOf(panes)) {
    m_effects.RunWindowCommand(state->videoPanesOpen ? cmd::kOpenVideoWindow : cmd::kCloseVideoWindow);
    m_effects.RunWindowCommand(state->textPaneOpen ? cmd::kOpenTextPane : cmd::kCloseTextPane);
  }
  if (code == videolayout::kCodeLeaveFullScreen) {
    m_effects.ExitFullScreenLayout();
    m_effects.RestoreFullScreenVideo();
  } else if (const int command = videolayout::CommandOfCode(code)) {
    m_effects.RunWindowCommand(command);
  } else {
    m_effects.ApplyLayoutModel(code);
  }
}

void MeetingDispatcher::onVideoWindowControl(const Packet& p) {
  const ControlType type = p.controlType();
  // Subtitles and polling are the chairman's (its name at 8).
  if (type != ControlType::RemotePtzControl && !isChairmanName(GetNameUtf8(p.nameA))) return;
  switch (type) {
    case ControlType::SubtitleControl:
      MarkVideoSubtitle(p.p43, GetNameUtf8(p.nameB), p.p41 != 0);
      return;
    case ControlType::PollingControl:
      m_state.SetPollingPosition(p.p43);
      if (p.p41 != 0)
        m_window.SetTimer(kPollingTimer, std::chrono::milliseconds(videowindows::PollingPeriodMs(p.p40)));
      else
        m_window.KillTimer(kPollingTimer);
      return;
    default:
      // The room carries the chairman's command to every member: only the
      // named one's head moves.
      if (GetNameUtf8(p.nameB) != ownName()) return;
      media().ExecutePtzCommand(p.p43, p.p41, p.p40);
      return;
  }
}

void MeetingDispatcher::onRemoveUser() {
  m_effects.ShowNotice("您已经被主席请出了会议室");
  // The notice shows for a second, then the program ends; the control
  // thread is not held meanwhile.
  m_window.SetTimer(kForcedCloseTimer, kForcedCloseDelay);
}

// --- Media switches -----------------------------------------------------------

void MeetingDispatcher::switchOwnCamera(bool on) {
  m_state.SetCameraOn(on);
  media().SwitchOwnCamera(on);
}

void MeetingDispatcher::onVideoSlotSync(const Packet& p) {
  int slot = p.p43;
  if (slot > m_state.VideoWindowCount() - 1) return;
  const std::string name = GetNameUtf8(p.nameB);
  const bool small = m_state.SmallVideoOpen();
  if (p.p41 != 0) {
    if (!small && slot < MeetingState::kSmallWindows) {
      slot = m_state.FindFreeVideoWindow();
      m_state.SetVideoWindowCursor(slot);
      m_effects.ActivateVideoView();
    }
    m_state.SetNextVideoWindowSlot(slot);
    OpenUserVideo(slot, name);
    m_state.SetMemberByte(name, MemberByte::Video, p.p41);
    changed(WindowEffects::Change::Members);
  } else if (small || slot >= MeetingState::kSmallWindows) {
    OpenUserVideo(slot, name);
  }
}

void MeetingDispatcher::onChairmanVideoSync(const Packet& p) {
  uint8_t medium = p.p40;
  int slot = p.p43;
  const bool relayed = p.flagA == 2;
  if (relayed && medium == Medium::Video && p.p41 != 0) {
    slot = p.p43 + MeetingState::kSmallWindows;
    if (slot > m_state.VideoPaneCount() + 2) {
      slot = m_state.FindFreeVideoWindow();
      m_state.SetVideoWindowCursor(slot);
    }
  }
  OnUserMediaSwitch(GetNameUtf8(p.nameB), medium, p.p41, slot, relayed);
}

void MeetingDispatcher::OnUserMediaSwitch(const std::string& name, uint8_t medium, uint8_t on, int slot,
                                          bool relayed) {
  const std::string own = ownName();
  const bool chairman = m_state.IsChairman();
  const bool self = !name.empty() && name == own;
  if (medium == Medium::Chairman && on == 1 && chairman && !self) {
    // A second chairman: the server names the other's number in its answer.
    m_core.SendControl(ControlType::OnlyOneChairman, {.zeroed = true, .nameA = name});
  }
  if (name.empty() || !m_state.FindMember(name)) return;
  if (medium < MemberByte::Count) m_state.SetMemberByte(name, medium, on);
  switch (medium) {
    case Medium::Audio:
      if (on) {
        if (!chairman) {
          m_state.RemoveSubscription(Subscription::Audio, name);
          m_state.AddSubscription(Subscription::Audio, name);
        }
        if (self) m_state.SetMicrophoneOn(true);
        m_core.SendAudioSubscribe(name, own);
      } else {
        m_state.RemoveSubscription(Subscription::Audio, name);
        if (self) m_state.SetMicrophoneOn(false);
        m_core.SendAudioUnsubscribe(name);
      }
      break;
    case Medium::Video:
      if (on) {
        if (self) switchOwnCamera(true);
        if (slot > MeetingState::kMaxVideoWindows - 1) break;
        const bool small = m_state.SmallVideoOpen();
        if (!relayed && !small && slot < MeetingState::kSmallWindows) {
          slot = m_state.FindFreeVideoWindow();
          m_state.SetVideoWindowCursor(slot);
          m_effects.ActivateVideoView();
        }
        m_state.SetNextVideoWindowSlot(slot);
        OpenUserVideo(slot, name);
        m_state.AddSubscription(Subscription::Video, name);
        if (!small && !chairman) m_effects.ActivateVideoView();
      } else {
        CloseUserVideo(name);
        if (self) switchOwnCamera(false);
        m_core.SendVideoUnsubscribe(name);
        m_state.RemoveSubscription(Subscription::Video, name);
      }
      break;
    case Medium::Documents:
      if (on) {
        m_state.AddSubscription(Subscription::Share, name);
        if (self) m_state.SetDocumentSharingAllowed(true);
        m_core.SendShareSubscribe(name);
        m_effects.RunWindowCommand(cmd::kWhiteboard);
      } else {
        m_state.RemoveSubscription(Subscription::Share, name);
        if (self) m_state.SetDocumentSharingAllowed(false);
        m_core.SendShareUnsubscribe(name);
      }
      break;
    case Medium::Screen: {
      const auto screens = m_state.Subscriptions(Subscription::Screen);
      if (!screens.empty() && !chairman && screens.front() != name && on) {
        // One screen at a time: the one watched stops first.
        const std::string watched = screens.front();
        m_core.SendMediaSendSwitch(watched, Medium::Screen, 0);
        m_core.StopWatchingScreen(watched);
        m_state.RemoveSubscription(Subscription::Screen, watched);
        m_state.SetMemberByte(watched, MemberByte::Screen, 0);
      }
      if (m_state.MemberByte(name, MemberByte::Screen)) {
        m_state.AddSubscription(Subscription::Screen, name);
        m_state.SetWatchedScreenUser(name);
        m_core.WatchUserScreen(name, own);
      } else {
        m_state.RemoveSubscription(Subscription::Screen, name);
        if (m_state.WatchedScreenUser() == name) m_state.SetWatchedScreenUser({});
        m_core.StopWatchingScreen(name);
      }
      if (self) {
        m_state.SetOwnScreenShared(on != 0);
        media().SetScreenSending(on != 0);
        if (on == 0) EndDesktopControl();
        changed(WindowEffects::Change::Sharing);
      }
      break;
    }
    case Medium::ClearChairmanMark:
      m_state.SetMemberByte(name, MemberByte::Role, 0);
      break;
    default:
      break;
  }
  changed(WindowEffects::Change::Members);
}

void MeetingDispatcher::onMediaSendSwitch(const Packet& p) {
  // A switch-off changes nothing.
  if (p.p41 == 0) return;
  const bool self = GetNameUtf8(p.nameB) == ownName();
  switch (p.p40) {
    case Medium::Audio:
      if (self) m_state.SetMicrophoneOn(true);
      return;
    case Medium::Video:
      if (self) switchOwnCamera(true);
      return;
    case Medium::Documents:
      if (self) m_state.SetDocumentSharingAllowed(true);
      return;
    case Medium::Screen:
      if (!m_state.OwnScreenShared()) m_effects.ScreenShareStarted("状态：正在共享本机的屏幕");
      m_state.SetOwnScreenShared(true);
      changed(WindowEffects::Change::Sharing);
      return;
    default:
      return;
  }
}

void MeetingDispatcher::onOwnVideoRequest(const Packet& p) {
  const std::string name = GetNameUtf8(p.nameA);
  if (name.empty()) return;
  if (p.p41 != 0) {
    OpenUserVideoInNextWindow(name);
    m_core.SendMediaSendSwitch(name, Medium::Video, 1);
  } else {
    CloseUserVideo(name);
    m_core.SendMediaSendSwitch(name, Medium::Video, 0);
    m_core.SendVideoUnsubscribe(name);
  }
}

// --- Video windows ------------------------------------------------------------

void MeetingDispatcher::OpenUserVideo(int slot, const std::string& requested) {
  if (slot < 0 || slot >= std::min(m_state.VideoWindowCount(), MeetingState::kMaxVideoWindows)) return;
  const std::string own = ownName();
  const std::string text = m_state.P2pVideo() && requested == own ? kLocalVideo : requested;
  const auto bound = m_state.VideoWindow(slot);
  if (text == kRecordRemote) {
    if (!bound || !bound->enabled)
      m_effects.ShowMessage("请打开远程视频后再进行录制", "警告");
    else
      media().ToggleRemoteRecording(slot);
    return;
  }
  if (text == kSubtitle) {
    if (!bound) return;
    const bool on = !bound->subtitle;
    m_state.UpdateVideoWindow(slot, [&](VideoWindowBinding& b) { b.subtitle = on; });
    m_core.SendSubtitleControl(static_cast<uint8_t>(slot), bound->user, on ? 1 : 0);
    m_effects.SetVideoSubtitle(slot, bound->user, on);
    return;
  }
  if (text == videowindows::kRemotePtz || text == videowindows::kSingleFullScreen ||
      text == videowindows::kSplitFullScreen) {
    m_effects.VideoWindowCommand(slot, text);
    return;
  }
  if (text == kSplitSync) {
    if (m_state.SplitScreenSync()) {
      stopSplitScreenSync();
      return;
    }
    m_effects.Ask(kSplitSyncQuestion, guarded([this](bool yes) {
                    if (!yes) return;
                    m_core.SendViewSync(videolayout::kCodeScreenShare);
                    m_state.SetSplitScreenSync(true);
                    m_state.SetSplitScreenSharing(true);
                    m_effects.SetSplitScreenSharing(true);
                  }));
    return;
  }
  const std::string previous = bound ? bound->user : std::string();
  m_state.UnbindVideoWindow(slot);
  if (text != kCloseVideo) {
    m_state.BindVideoWindow(slot, {text, true, false});
    if (text != kLocalVideo) m_core.SendVideoSubscribe(text);
    m_effects.ShowVideoWindow(slot, text);
  } else {
    // The subscription goes with the last window that shows the user.
    if (!previous.empty() && m_state.VideoWindowsOf(previous).empty()) {
      m_state.SetMemberByte(previous, MemberByte::Video, 0);
      m_core.SendVideoUnsubscribe(previous);
      changed(WindowEffects::Change::Members);
    }
    m_effects.CloseVideoWindow(slot);
  }
  changed(WindowEffects::Change::VideoWindows);
}

void MeetingDispatcher::MarkVideoSubtitle(int slot, const std::string& user, bool on) {
  if (m_state.UpdateVideoWindow(slot, [&](VideoWindowBinding& b) {
        if (b.user == user) b.subtitle = on;
      }))
    m_effects.SetVideoSubtitle(slot, user, on);
}

void MeetingDispatcher::OpenUserVideoInNextWindow(const std::string& name) {
  const auto next = videowindows::NextVideoWindow(m_state.VideoWindowCursor(), m_state.SmallVideoOpen(),
                                                  std::max(1, m_state.VideoPaneCount()));
  m_state.SetVideoWindowCursor(next.cursor);
  m_state.SetNextVideoWindowSlot(next.window);
  OpenUserVideo(next.window, name);
}

void MeetingDispatcher::OpenUserVideoInNextSplitPane(const std::string& name) {
  const auto next =
      videowindows::NextSplitPane(m_state.SplitPaneCounter(), std::max(1, m_state.VideoPaneCount()));
  m_state.SetSplitPaneCounter(next.cursor);
  m_state.SetNextVideoWindowSlot(next.window);
  OpenUserVideo(next.window, name);
}

void MeetingDispatcher::ApplySyncMarks(const std::vector<videodialogs::SyncMark>& marks) {
  for (const videodialogs::SyncMark& m : marks) {
    const auto entry = m_state.FindMember(m.name);
    if (!entry || (entry->state[MemberByte::Audio] != 0) == m.audio) continue;
    m_state.SetMemberByte(m.name, MemberByte::Audio, m.audio ? 1 : 0);
    if (m.audio)
      m_state.AddSubscription(Subscription::Audio, m.name);
    else
      m_state.RemoveSubscription(Subscription::Audio, m.name);
    m_core.SendChairmanVideoSync(m.name, Medium::Audio, m.audio ? 1 : 0);
  }
  const bool roomFollows = m_state.IsChairman() && m_state.AutoVideoSync();
  for (const videodialogs::SyncMark& m : marks) {
    const auto entry = m_state.FindMember(m.name);
    if (!entry || (entry->state[MemberByte::Video] != 0) == m.video) continue;
    m_state.SetMemberByte(m.name, MemberByte::Video, m.video ? 1 : 0);
    if (m.video) {
      m_state.AddSubscription(Subscription::Video, m.name);
      m_state.SetVideoWindowCursor(m_state.FindFreeVideoWindow());
      if (roomFollows) {
        m_core.SendChairmanVideoSync(m.name, Medium::Video, 1);
        m_state.SetVideoWindowCursor(videowindows::AdvanceCursor(
            m_state.VideoWindowCursor(), m_state.SmallVideoOpen(), std::max(1, m_state.VideoPaneCount())));
      } else {
        OpenUserVideoInNextWindow(m.name);
        m_core.SendMediaSendSwitch(m.name, Medium::Video, 1);
      }
    } else {
      m_state.RemoveSubscription(Subscription::Video, m.name);
      if (roomFollows) {
        m_core.SendChairmanVideoSync(m.name, Medium::Video, 0);
      } else {
        CloseUserVideo(m.name);
        m_core.SendMediaSendSwitch(m.name, Medium::Video, 0);
        m_core.SendVideoUnsubscribe(m.name);
      }
    }
  }
  changed(WindowEffects::Change::Members);
}

void MeetingDispatcher::CloseUserVideo(const std::string& name) {
  const std::string key = m_state.P2pVideo() && name == ownName() ? kLocalVideo : name;
  const auto slots = m_state.VideoWindowsOf(key);
  for (int slot : slots) {
    // Unbound under the stream lock: the video thread decodes no more of it.
    m_state.UnbindVideoWindow(slot);
    m_effects.CloseVideoWindow(slot);
  }
  if (!slots.empty()) changed(WindowEffects::Change::VideoWindows);
}

void MeetingDispatcher::OpenPipVideo(const std::string& user) {
  if (user.empty() || user == ownName()) return;
  const auto bound = m_state.VideoWindow(MeetingState::kPipWindow);
  if (bound && bound->user != user) ClosePipVideo();
  m_core.SendMediaSendSwitch(user, Medium::Video, 1);
  m_state.BindVideoWindow(MeetingState::kPipWindow, {user, true, false});
  m_core.SendVideoSubscribe(user);
  m_state.SetMemberByte(user, MemberByte::Video, 1);
  m_effects.ShowVideoWindow(MeetingState::kPipWindow, user);
  changed(WindowEffects::Change::Members);
}

void MeetingDispatcher::ClosePipVideo() {
  const auto bound = m_state.VideoWindow(MeetingState::kPipWindow);
  if (!bound) return;
  // Unbound under the stream lock: the video thread decodes no more of it.
  m_state.UnbindVideoWindow(MeetingState::kPipWindow);
  m_effects.CloseVideoWindow(MeetingState::kPipWindow);
  if (!m_state.VideoWindowsOf(bound->user).empty()) return;
  m_state.SetMemberByte(bound->user, MemberByte::Video, 0);
  m_core.SendVideoUnsubscribe(bound->user);
  m_core.SendMediaSendSwitch(bound->user, Medium::Video, 0);
  changed(WindowEffects::Change::Members);
}

int MeetingDispatcher::VideoWindowSlot(const std::string& user) {
  const auto slots = m_state.VideoWindowsOf(user);
  return slots.empty() ? 0 : slots.front();
}

void MeetingDispatcher::ReopenUserVideo(const std::string& user) {
  // From the video reconnect thread: the window thread binds again, which
  // subscribes again.
  m_core.RunOnWindow(guarded([this, user] {
    for (int slot : m_state.VideoWindowsOf(user))
      slot == MeetingState::kPipWindow ? OpenPipVideo(user) : OpenUserVideo(slot, user);
  }));
}

// --- Every stream at once -----------------------------------------------------

size_t MeetingDispatcher::CloseAllSubscriptions() {
  const auto members = m_state.Members();
  for (const UserListEntry& e : members) {
    if (e.state[MemberByte::Audio]) m_core.SendAudioUnsubscribe(e.name);
    if (e.state[MemberByte::Video]) m_core.SendVideoUnsubscribe(e.name);
    if (e.state[MemberByte::Documents]) m_core.SendShareUnsubscribe(e.name);
    if (e.state[MemberByte::Screen]) m_core.StopWatchingScreen(e.name);
    for (size_t b = MemberByte::Audio; b <= MemberByte::Screen; ++b) m_state.SetMemberByte(e.name, b, 0);
  }
  changed(WindowEffects::Change::Members);
  return members.size();
}

void MeetingDispatcher::CloseAllRemoteVideos() {
  for (const UserListEntry& e : m_state.Members()) {
    if (!e.state[MemberByte::Video]) continue;
    CloseUserVideo(e.name);
    m_core.SendVideoUnsubscribe(e.name);
    m_state.SetMemberByte(e.name, MemberByte::Video, 0);
  }
  changed(WindowEffects::Change::Members);
}

// --- Screen sharing -----------------------------------------------------------

void MeetingDispatcher::onScreenShareRequest(const Packet& p) {
  const std::string requester = GetNameUtf8(p.nameB);
  if (requester.empty()) return;
  m_effects.LeaveTopmost();
  m_effects.Ask("用户" + requester + " 请求屏幕共享，是否同意其屏幕共享？",
                guarded([this, requester](bool yes) {
                  if (yes)
                    m_core.SendControl(ControlType::ScreenShareReply, {.room = true, .nameB = requester});
                }));
}

void MeetingDispatcher::onScreenShareReply() {
  const std::string own = ownName();
  const auto screens = m_state.Subscriptions(Subscription::Screen);
  if (std::find(screens.begin(), screens.end(), own) != screens.end() || !screens.empty()) return;
  m_core.SendChairmanVideoSync(own, Medium::Screen, 1);
  m_effects.LeaveTopmost();
  m_effects.ShowNotice(" 您已经取得屏幕共享申请，正在屏幕共享");
  m_effects.AppendSystemMessage("您已经取得屏幕共享申请，正在屏幕共享");
}

void MeetingDispatcher::RequestScreenShare() {
  const std::string own = ownName();
  const auto screens = m_state.Subscriptions(Subscription::Screen);
  if (std::find(screens.begin(), screens.end(), own) != screens.end()) {
    m_effects.ShowMessage("您已经正在共享自己的屏幕", "提示");
    return;
  }
  if (!screens.empty()) {
    m_effects.ShowMessage("其他的用户正在屏幕共享，请稍后再重试", "提示");
    return;
  }
  const std::string chairman = m_state.ChairmanName();
  if (chairman.empty() && !m_state.IsChairman()) {
    m_effects.AppendSystemMessage("主席控制模式下，会议室无主席，不能申请屏幕共享");
    return;
  }
  if (m_state.ConferenceMode() == 0 || m_state.IsChairman()) {
    m_core.SendChairmanVideoSync(own, Medium::Screen, 1);
    m_effects.AppendSystemMessage("您现在共享自己的屏幕");
    return;
  }
  m_effects.Ask("是否向主席申请屏幕共享？", guarded([this, chairman](bool yes) {
                  if (yes)
                    m_core.SendControl(ControlType::ScreenShareRequest,
                                       {.room = true, .nameA = chairman, .nameB = ownName()});
                }));
}

void MeetingDispatcher::StopLocalScreenShare() {
  if (!m_state.OwnScreenShared()) return;
  media().StopScreenCapture();
  m_state.SetOwnScreenShared(false);
  EndDesktopControl();
  MediaHeader stop(MediaOp::ScreenStopSharing, MediaKind::Share);
  SetName(stop.nameA, std::to_string(m_state.Room()));
  m_core.SendRecord(ConferenceCore::Link::Screen, Bytes(stop));
  m_effects.ShowNotice("停止本地的屏幕共享");
  changed(WindowEffects::Change::Sharing);
}
