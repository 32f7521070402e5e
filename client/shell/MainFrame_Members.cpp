// The member list and the own-media panel of the main window: their panes,
// the member list's host (rows, stream sets, a click's records and window
// steps, the chat recipient), the member pane's caption, the members'
// device state, the microphone icon's switch, the level meters and the
// local PTZ camera.
#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <set>

#include "audio/AudioDevices.h"
#include "client/content/CTextDlg.h"
#include "client/content/CVideoConferenceOfficeView.h"
#include "client/controls/CQuickList.h"
#include "client/core/MeetingDispatcher.h"
#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "client/shell/CUserControlView.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/ProgramMedia.h"
#include "common/util/CLogFile.h"
#include "ui/MessageWindow.h"
#include "ui/Prompter.h"

namespace {

// The description of device `id` in the sound server's list (the first
// for a negative id); "" lets the mixer controls take the first device.
std::string DeviceDescription(audio::DeviceKind kind, int id) {
  std::vector<audio::DeviceInfo> devices;
  if (!audio::ListDevices(kind, devices) || devices.empty()) return {};
  const size_t index = id < 0 ? 0 : static_cast<size_t>(id);
  return index < devices.size() ? devices[index].description : std::string();
}

}  // namespace

void CVideoConferenceMainFrame::createMemberViews() {
  m_ptz = std::make_unique<ptz::Control>([this](const std::string& text) { PostSystemMessage(text); });
  m_ptz->SetComPort(m_settings.GetComPort());

  QSize screen = m_display.screenSize.value_or(QSize(1920, 1080));
  if (!m_display.screenSize)
    if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
  auto replace = [this](int paneId, CPaneView* view) {
    QDockWidget* dock = Pane(paneId);
    QWidget* old = dock->widget();
    view->setObjectName(QString::number(paneId) + "View");
    dock->setWidget(view);
    delete old;
  };
  m_userListView = new CUserListView(*this, screen);
  replace(kUserInfoPane, m_userListView);

  CUserControlDlg::Hooks hooks;
  hooks.button = [this](int id) { onUserControlButton(id); };
  hooks.microphone = [this](bool on) { onOwnMicrophone(on); };
  // The devices the audio has open, whatever their numbers are by now (the
  // server's list changes as devices come and go); before the audio opens
  // them, the ones Client.ini's numbers name.
  hooks.speakerDevice = [this] {
    AudioEngine* engine = m_programMedia ? m_programMedia->Audio() : nullptr;
    if (engine && engine->WaveOut() && engine->WaveOut()->IsOpen() && !engine->OutputDeviceName().empty())
      return engine->OutputDeviceName();
    return DeviceDescription(audio::DeviceKind::Sink, m_settings.GetAudioOutputDeviceId());
  };
  hooks.microphoneDevice = [this] {
    AudioEngine* engine = m_programMedia ? m_programMedia->Audio() : nullptr;
    if (engine && engine->WaveIn() && engine->WaveIn()->IsOpen() && !engine->InputDeviceName().empty())
      return engine->InputDeviceName();
    return DeviceDescription(audio::DeviceKind::Source, m_settings.GetAudioInputDeviceId());
  };
  m_userControlView = new CUserControlView(std::move(hooks));
  replace(kUserControlPane, m_userControlView);
  // The caption counts the members once they come.
  registerMemberMessages();
}

void CVideoConferenceMainFrame::registerMemberMessages() {
  m_window.On(wm::kSpeakerLevel, [this](ui::Message& m) {
    if (m_userControlView) m_userControlView->Dialog()->SetSpeakerLevel(static_cast<int>(m.wParam));
    return intptr_t{0};
  });
  m_window.On(wm::kMicrophoneLevel, [this](ui::Message& m) {
    if (m_userControlView)
      m_userControlView->Dialog()->SetMicrophoneLevel(static_cast<int>(m.wParam), m_audioDeviceOk);
    return intptr_t{0};
  });
}

void CVideoConferenceMainFrame::unregisterMemberMessages() {
  for (uint32_t id : {wm::kSpeakerLevel, wm::kMicrophoneLevel})
    m_window.On(id, [](ui::Message&) { return intptr_t{0}; });
}

void CVideoConferenceMainFrame::UpdateUserInfoTitle() {
  QDockWidget* dock = Pane(kUserInfoPane);
  if (!dock) return;
  dock->setWindowTitle(QString::fromStdString(memberlist::PaneCaption(m_core->State().MemberCount())));
}

void CVideoConferenceMainFrame::UpdateUserDeviceState(const std::string& name, bool camera, bool microphone) {
  m_core->Dispatcher().UpdateUserDeviceState(name, camera, microphone);
}

// --- The member list's host

std::vector<UserListEntry> CVideoConferenceMainFrame::ListRows() { return m_core->State().Members(); }

memberlist::ClickContext CVideoConferenceMainFrame::ListClickFacts() {
  const MeetingState& state = m_core->State();
  memberlist::ClickContext c;
  c.chairman = state.IsChairman();
  c.conferenceMode = state.ConferenceMode();
  c.autoVideoSync = state.AutoVideoSync();
  c.splitSyncByChairman = state.SplitScreenSync();
  c.smallVideoOpen = state.SmallVideoOpen();
  c.ownName = m_userName;
  c.speaking = state.IsSpeaking();
  return c;
}

memberlist::Subscriptions CVideoConferenceMainFrame::ListStreams() {
  const MeetingState& state = m_core->State();
  memberlist::Subscriptions s;
  s.audio = state.Subscriptions(Subscription::Audio);
  for (const std::string& n : state.Subscriptions(Subscription::Video)) s.video.insert(n);
  for (const std::string& n : state.Subscriptions(Subscription::Share)) s.share.insert(n);
  for (const std::string& n : state.Subscriptions(Subscription::Screen)) s.screen.insert(n);
  return s;
}

void CVideoConferenceMainFrame::StoreListClick(const std::vector<UserListEntry>& rows,
                                               const memberlist::Subscriptions& streams) {
  MeetingState& state = m_core->State();
  for (const UserListEntry& row : rows) {
    const std::optional<UserListEntry> now = state.FindMember(row.name);
    if (!now) continue;
    for (size_t b = 0; b < MemberByte::Count; ++b)
      if (now->state[b] != row.state[b]) state.SetMemberByte(row.name, b, row.state[b]);
  }
  auto store = [&state](Subscription kind, const std::set<std::string>& wanted) {
    for (const std::string& n : state.Subscriptions(kind))
      if (!wanted.count(n)) state.RemoveSubscription(kind, n);
    for (const std::string& n : wanted)
      if (!state.IsSubscribed(kind, n)) state.AddSubscription(kind, n);
  };
  store(Subscription::Audio, std::set<std::string>(streams.audio.begin(), streams.audio.end()));
  store(Subscription::Video, streams.video);
  store(Subscription::Share, streams.share);
  store(Subscription::Screen, streams.screen);
}

void CVideoConferenceMainFrame::RunListAction(const memberlist::Action& a) {
  using memberlist::Action;
  ConferenceCore& core = *m_core;
  MeetingState& state = core.State();
  const auto medium = static_cast<uint8_t>(a.medium);
  const auto value = static_cast<uint8_t>(a.value);
  switch (a.kind) {
    case Action::RoomRecord:
      core.SendChairmanVideoSync(a.name, medium, value);
      break;
    case Action::SwitchRecord:
      core.SendMediaSendSwitch(a.name, medium, value);
      break;
    case Action::AudioSubscribe:
      core.SendAudioSubscribe(a.name, m_userName);
      break;
    case Action::AudioUnsubscribe:
      core.SendAudioUnsubscribe(a.name);
      break;
    case Action::VideoUnsubscribe:
      core.SendVideoUnsubscribe(a.name);
      break;
    case Action::ShareSubscribe:
      core.SendShareSubscribe(a.name);
      break;
    case Action::ShareUnsubscribe:
      core.SendShareUnsubscribe(a.name);
      break;
    case Action::WatchScreen:
      state.SetWatchedScreenUser(a.name);
      core.WatchUserScreen(a.name, m_userName);
      break;
    case Action::StopWatchingScreen:
      if (state.WatchedScreenUser() == a.name) state.SetWatchedScreenUser({});
      core.StopWatchingScreen(a.name);
      break;
    case Action::FindFreeVideoWindow:
      state.SetVideoWindowCursor(state.FindFreeVideoWindow());
      break;
    case Action::AdvanceVideoCursor: {
      const int cursor = state.VideoWindowCursor();
      if (state.SmallVideoOpen()) {
        state.SetVideoWindowCursor((cursor + 1) % MeetingState::kSmallWindows);
      } else {
        const int panes = std::max(1, state.VideoPaneCount());
        state.SetVideoWindowCursor((((cursor - 2) % panes) + panes) % panes + MeetingState::kSmallWindows);
      }
      break;
    }
    case Action::OpenVideoInNextWindow:
      core.Dispatcher().OpenUserVideoInNextWindow(a.name);
      break;
    case Action::OpenVideoInNextSplitPane:
      core.Dispatcher().OpenUserVideoInNextSplitPane(a.name);
      break;
    case Action::CloseVideo:
      core.Dispatcher().CloseUserVideo(a.name);
      break;
    case Action::ActivateVideoView:
      ActivateVideoView();
      break;
    case Action::HidePageImage:
      if (m_officeView) m_officeView->HidePage();
      break;
  }
}

bool CVideoConferenceMainFrame::OpenOwnCamera() {
  if (m_programMedia && m_programMedia->SetCamera(true)) return true;
  // Said once for this switch; the room hears nothing of it.
  m_prompter.Inform("提示", kNoCamera);
  return false;
}

void CVideoConferenceMainFrame::SetChatRecipient(const std::string& name) {
  CTextDlg* dialog = TextDialog();
  if (!dialog) return;
  QComboBox* target = dialog->Target();
  const QString text = QString::fromStdString(name);
  const int index = target->findText(text);
  if (index >= 0)
    target->setCurrentIndex(index);
  else
    target->setCurrentText(text);
}

// --- The own-media panel

void CVideoConferenceMainFrame::onUserControlButton(int id) {
  switch (id) {
    case 1079:
      OnSpeakButton();
      break;
    case 1070:
      RunCommand(Command::LayoutSelect);
      break;
    case 1033:
      RunCommand(Command::VideoSettings);
      break;
    case 1055:
      RunCommand(Command::AudioSettings);
      break;
    case 1080:
      RunCommand(Command::FileShare);
      break;
    case 1073:
      ShowPtzControl("本地云台");
      break;
    default:
      break;
  }
}

void CVideoConferenceMainFrame::onOwnMicrophone(bool on) {
  MeetingState& state = m_core->State();
  m_microphoneForbidden = !on;
  // Off: the device counts as unavailable, and the room hears it so its
  // lists show no microphone; on: the devices open again and tell theirs.
  m_audioDeviceOk = on;
  state.SetAudioDeviceOk(on);
  if (m_microphoneRestart) m_microphoneRestart(on);
  m_core->Dispatcher().UpdateUserDeviceState(m_userName, state.VideoDeviceOk(), state.AudioDeviceOk());
  m_core->SendUserStateUpdate("", m_userName, state.VideoDeviceOk() ? 1 : 0, state.AudioDeviceOk() ? 1 : 0);
}

// --- The local PTZ camera

void CVideoConferenceMainFrame::OnPtzButton(int buttonId, bool pressed) {
  m_ptz->OnButton(buttonId, pressed);
}

void CVideoConferenceMainFrame::ExecutePtzCommand(int command, int flag, int value) {
  m_ptz->Execute(command, flag, value);
}
